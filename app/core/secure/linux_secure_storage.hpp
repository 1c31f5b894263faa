#pragma once
// LinuxSecureStorage: the secure store of the desktop build. It serves every entry from the
// desktop keyring when the keyring works and from the vault file (Cofre) when it does not.
//
// The choice is made once per object by a self-test (write, read back and delete
// "narvo.cofre.teste" = "ok" through the keyring, each step limited to stepLimit): any error,
// time-out or other value read back puts the object on the vault for good. A keyring that
// fails later is not replaced by the vault; one that starts working is used from the next run.
// When the test passes and a vault file exists, its entries are moved into the keyring (one
// write at a time; the file is deleted after the last) before the test counts as done; a
// failed move leaves the file and the entries already written, and the test still passes.
//
// Main thread only. The object may be destroyed while its self-test or an operation is still
// running: those keep what they need alive.
#include <chrono>
#include <memory>
#include <optional>

#include "app/core/async/clock.hpp"
#include "app/core/secure/cofre.hpp"
#include "app/core/secure/secure_storage.hpp"

namespace narvo::core {

namespace test {
struct LinuxSecureStorageTestAccess;
}

inline constexpr const char* kSelfTestKey = "narvo.cofre.teste";
inline constexpr const char* kSelfTestValue = "ok";

class LinuxSecureStorage final : public SecureStorage {
 public:
  static constexpr Duration kSelfTestStepLimit = std::chrono::seconds(4);

  // keyring: the implementation over the keyring plug-in (not null). clock: for the step
  // limits; nullptr uses defaultClock() at each use. Does not start the self-test.
  LinuxSecureStorage(std::unique_ptr<SecureStorage> keyring, Cofre cofre, Duration stepLimit = kSelfTestStepLimit,
                     Clock* clock = nullptr);
  ~LinuxSecureStorage() override;

  // Each waits for the self-test (the first call starts it). On the keyring the call and its
  // result or error are passed through unchanged; options are handed to the keyring only.
  // On the vault: read and readAll never fail; write and remove rewrite the whole file and
  // throw its errors.
  Task<std::optional<std::string>> read(std::string key, SecureOptions options) override;
  Task<void> write(std::string key, std::string value, SecureOptions options) override;
  Task<void> remove(std::string key, SecureOptions options) override;
  Task<SecureEntries> readAll(SecureOptions options) override;
  // On the vault, an unreadable file fails with SecureStoreUnreadable (read answers nothing).
  Task<std::optional<std::string>> readStrict(std::string key, SecureOptions options) override;

  // The self-test's outcome (true: keyring); started on the first call, shared by all later
  // ones. Never fails.
  Task<bool> selfTest();

  struct State;

 private:
  friend struct test::LinuxSecureStorageTestAccess;

  // The decided back end: nullopt while undecided, true for the keyring.
  std::optional<bool> usesKeyring() const;

  std::shared_ptr<State> state_;
};

}  // namespace narvo::core
