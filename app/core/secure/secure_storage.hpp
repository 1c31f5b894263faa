#pragma once
// The secure key-value store for secrets (session tokens, server accounts, the PIN hash).
// Every caller goes through secureStorage(); the start-up decides which implementation serves it.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::core {

using SecureOptions = std::map<std::string, std::string>;
using SecureEntries = std::map<std::string, std::string>;

// Main thread only. Errors of the back end reach the caller as exceptions.
class SecureStorage {
 public:
  virtual ~SecureStorage() = default;
  virtual Task<std::optional<std::string>> read(std::string key, SecureOptions options) = 0;
  virtual Task<void> write(std::string key, std::string value, SecureOptions options) = 0;
  virtual Task<void> remove(std::string key, SecureOptions options) = 0;
  virtual Task<SecureEntries> readAll(SecureOptions options) = 0;
  // read, for callers that must tell "no such entry" from "the store cannot be read" (a secret
  // whose absence would unlock something): a store that holds entries it cannot read fails
  // with SecureStoreUnreadable instead of answering nothing. Other errors as read.
  virtual Task<std::optional<std::string>> readStrict(std::string key, SecureOptions options) {
    return read(std::move(key), std::move(options));
  }
};

class SecureStoreUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The implementation every caller reaches; the keyring one until another is registered.
SecureStorage& secureStorage();
void registerSecureStorage(std::unique_ptr<SecureStorage> storage);
// The vault file's name in the application support folder.
inline constexpr const char* kCofreFileName = "cofre.dat";

// Builds and registers the process's secure store at start-up: LinuxSecureStorage over the
// implementation registered so far (the keyring one) and the vault
// "<application support>/cofre.dat". Does not start the self-test. Never fails outward (a
// failure is logged at warning level and the keyring implementation stays for the run); a
// second call does nothing.
Task<void> installSecureStorage();
// Starts the installed store's self-test in the background, so the first real operation does not
// pay for a slow keyring. Does nothing when installSecureStorage did not install it. Main thread.
void startSecureStorageSelfTest();
// The one options value all callers share (empty on Linux).
const SecureOptions& sharedSecureOptions();

}  // namespace narvo::core
