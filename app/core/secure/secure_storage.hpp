#pragma once
// The secure key-value store for secrets (session tokens, server accounts, the PIN hash).
// Every caller goes through secureStorage(); the start-up decides which implementation serves it.
#include <map>
#include <memory>
#include <optional>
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
};

// The desktop keyring, through the secure-storage plug-in's channel.
class KeyringSecureStorage : public SecureStorage {
 public:
  Task<std::optional<std::string>> read(std::string key, SecureOptions options) override;
  Task<void> write(std::string key, std::string value, SecureOptions options) override;
  Task<void> remove(std::string key, SecureOptions options) override;
  Task<SecureEntries> readAll(SecureOptions options) override;
};

// The implementation every caller reaches; the keyring one until another is registered.
SecureStorage& secureStorage();
void registerSecureStorage(std::unique_ptr<SecureStorage> storage);
// Builds and registers the process's secure store at start-up; never fails outward (a failure
// is logged at warning level and the keyring implementation stays for the run).
Task<void> installSecureStorage();
// The one options value all callers share (empty on Linux).
const SecureOptions& sharedSecureOptions();

}  // namespace narvo::core
