#pragma once
// The stable device id: how this computer is named towards the backend, the same across runs
// and reinstalls. Derived from the machine id when there is one (64 hex digits: SHA-256 of the
// device-id label followed by the machine id); otherwise a random id (32 hex digits) kept in
// the secure store under "aparelho.id_estavel".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/secure/secure_storage.hpp"

namespace narvo::core {

inline constexpr const char* kStableDeviceIdKey = "aparelho.id_estavel";

// Main thread only.
class DeviceIdentity {
 public:
  using MachineIdReader = std::function<std::optional<std::string>()>;
  using StorageProvider = std::function<SecureStorage&()>;

  // Defaults: readMachineId() with its default paths, and secureStorage() at each use.
  explicit DeviceIdentity(MachineIdReader machineId = {}, StorageProvider storage = {});

  // The process's instance.
  static DeviceIdentity& process();

  // The id, or nullopt when it cannot be had (a secure-store error: nothing is kept, the next
  // call tries again). After the first success the same id for the life of this object.
  // Callers that arrive while the id is being worked out share that one attempt, so a computer
  // without a machine id never stores two random ids.
  Task<std::optional<std::string>> stableDeviceId();
  // Synchronous; never touches the secure store. nullopt without a machine id.
  std::optional<std::string> deviceIdFromMachineId() const;
  // The stored id (a non-empty text), or a new random one stored first. Store errors reach
  // the caller. Keeps what it returns as this object's id.
  Task<std::string> storedOrNewDeviceId();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The process instance's three operations.
Task<std::optional<std::string>> stableDeviceId();
std::optional<std::string> deviceIdFromMachineId();
Task<std::string> storedOrNewDeviceId();

}  // namespace narvo::core
