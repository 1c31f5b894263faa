/*
 * Works out the device id and caches it in a shared State. stableDeviceId() answers from the
 * cache, joins a running attempt or starts work(), which tries the machine id before the secure
 * store. The coroutines hold the State by shared_ptr, so it outlives a DeviceIdentity destroyed
 * while they wait. There is no locking, and the free functions forward to the process instance.
 */
#include "app/core/identity/device_identity.hpp"

#include "app/core/secure/crypto_primitives.hpp"
#include "app/core/secure/derivation_labels.hpp"
#include "app/core/secure/machine_id.hpp"

namespace narvo::core {

struct DeviceIdentity::State {
  MachineIdReader machineId;
  StorageProvider storage;
  std::optional<std::string> cached;
  std::optional<Task<std::optional<std::string>>> inFlight;
};

namespace {

using State = DeviceIdentity::State;

std::optional<std::string> fromMachineId(const State& s) {
  std::optional<std::string> machineId = s.machineId();
  if (!machineId) return std::nullopt;
  // The label is part of the hashed text, so changing it changes the id of every computer that has
  // a machine id.
  return toHex(sha256(derivationLabels().deviceId + *machineId));
}

Task<std::string> storedOrNew(std::shared_ptr<State> s) {
  // Looked up again after each wait: the registered store may have been replaced meanwhile.
  std::optional<std::string> stored = co_await s->storage().read(kStableDeviceIdKey, sharedSecureOptions());
  // An empty stored text counts as missing and is overwritten below.
  if (stored && !stored->empty()) {
    s->cached = stored;
    co_return *stored;
  }
  std::string id = toHex(secureRandomBytes(16));
  // Written before it is cached or returned: if the write throws, no caller has seen an id that
  // the next run could not find again.
  co_await s->storage().write(kStableDeviceIdKey, id, sharedSecureOptions());
  s->cached = id;
  co_return id;
}

Task<std::optional<std::string>> work(std::shared_ptr<State> s) {
  try {
    if (std::optional<std::string> derived = fromMachineId(*s)) {
      s->cached = derived;
      co_return derived;
    }
    // Awaited inside the try, so a store error is caught here and becomes nullopt;
    // storedOrNewDeviceId() bypasses this and lets it through.
    co_return co_await storedOrNew(s);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

DeviceIdentity::DeviceIdentity(MachineIdReader machineId, StorageProvider storage)
    : state_(std::make_shared<State>()) {
  state_->machineId = machineId ? std::move(machineId) : MachineIdReader([] { return readMachineId(); });
  state_->storage = storage ? std::move(storage) : StorageProvider([]() -> SecureStorage& { return secureStorage(); });
}

DeviceIdentity& DeviceIdentity::process() {
  // Never deleted, so it stays usable while static objects are being destroyed at exit.
  static auto* identity = new DeviceIdentity();
  return *identity;
}

Task<std::optional<std::string>> DeviceIdentity::stableDeviceId() {
  if (state_->cached) return Task<std::optional<std::string>>::fromValue(state_->cached);
  // A finished attempt that gave nothing is not reused: the next call tries again.
  if (!state_->inFlight || state_->inFlight->isReady()) state_->inFlight = work(state_);
  return *state_->inFlight;
}

std::optional<std::string> DeviceIdentity::deviceIdFromMachineId() const { return fromMachineId(*state_); }

Task<std::string> DeviceIdentity::storedOrNewDeviceId() { return storedOrNew(state_); }

Task<std::optional<std::string>> stableDeviceId() { return DeviceIdentity::process().stableDeviceId(); }
std::optional<std::string> deviceIdFromMachineId() { return DeviceIdentity::process().deviceIdFromMachineId(); }
Task<std::string> storedOrNewDeviceId() { return DeviceIdentity::process().storedOrNewDeviceId(); }

}  // namespace narvo::core
