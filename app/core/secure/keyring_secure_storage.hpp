/*
 * Declares an implementation of the secure store without any state of its own: it keeps no entries
 * or options between calls, so each read asks the plug-in again.
 */
#pragma once
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/secure/secure_storage.hpp"

namespace narvo::core {

// The desktop keyring, through the secure-storage plug-in's channel.
class KeyringSecureStorage : public SecureStorage {
 public:
  Task<std::optional<std::string>> read(std::string key, SecureOptions options) override;
  Task<void> write(std::string key, std::string value, SecureOptions options) override;
  Task<void> remove(std::string key, SecureOptions options) override;
  Task<SecureEntries> readAll(SecureOptions options) override;
};

}  // namespace narvo::core
