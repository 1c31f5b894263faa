/*
 * Holds the process's one secure store in a replaceable slot and, at start-up, wraps the store
 * found there in a LinuxSecureStorage. Registering a store destroys the one it replaces, so a
 * reference taken earlier must not be used afterwards.
 */
#include "app/core/secure/secure_storage.hpp"

#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"

namespace narvo::core {

namespace {
std::unique_ptr<SecureStorage>& slot() {
  // Never freed, so the store stays usable while other statics are destroyed at exit.
  static auto* storage = new std::unique_ptr<SecureStorage>(std::make_unique<KeyringSecureStorage>());
  return *storage;
}
}  // namespace

SecureStorage& secureStorage() { return *slot(); }

void registerSecureStorage(std::unique_ptr<SecureStorage> storage) {
  if (storage) slot() = std::move(storage);
}

Task<void> installSecureStorage() {
  try {
    if (dynamic_cast<LinuxSecureStorage*>(&secureStorage())) co_return;
    Cofre cofre(ensureApplicationSupportDirectory() / kCofreFileName);
    // The slot is empty from here until the assignment below; nothing suspends in between, so no
    // other main-thread code finds it null.
    std::unique_ptr<SecureStorage> keyring = std::move(slot());
    try {
      slot() = std::make_unique<LinuxSecureStorage>(std::move(keyring), std::move(cofre));
    } catch (...) {
      // keyring is null here if the constructor had already taken it over; a new keyring store
      // then fills the slot.
      if (!slot()) slot() = keyring ? std::move(keyring) : std::make_unique<KeyringSecureStorage>();
      throw;
    }
  } catch (const std::exception& e) {
    Logger::warning("Armazenamento seguro não montado; o chaveiro do sistema segue em uso", "installSecureStorage",
                    LoggedError(e));
  }
  co_return;
}

void startSecureStorageSelfTest() {
  if (auto* storage = dynamic_cast<LinuxSecureStorage*>(&secureStorage()))
    detach(storage->selfTest(), "secure storage self-test");
}

const SecureOptions& sharedSecureOptions() {
  static const SecureOptions options;
  return options;
}

}  // namespace narvo::core
