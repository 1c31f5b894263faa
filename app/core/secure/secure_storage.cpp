#include "app/core/secure/secure_storage.hpp"

#include "app/core/channels/platform_channel.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/linux_secure_storage.hpp"

namespace narvo::core {

namespace {
constexpr const char* kChannel = "narvo/secure_storage";

engine::EncodableValue optionsValue(const SecureOptions& options) {
  engine::EncodableMap map;
  for (const auto& [k, v] : options) map[k] = v;
  return map;
}

std::unique_ptr<SecureStorage>& slot() {
  static auto* storage = new std::unique_ptr<SecureStorage>(std::make_unique<KeyringSecureStorage>());
  return *storage;
}
}  // namespace

Task<std::optional<std::string>> KeyringSecureStorage::read(std::string key, SecureOptions options) {
  engine::EncodableMap args{{"key", key}, {"options", optionsValue(options)}};
  auto value = co_await invokePlatformMethod(kChannel, "read", std::move(args));
  if (value.is<std::string>()) co_return value.asString();
  co_return std::nullopt;
}

Task<void> KeyringSecureStorage::write(std::string key, std::string value, SecureOptions options) {
  engine::EncodableMap args{{"key", key}, {"value", value}, {"options", optionsValue(options)}};
  co_await invokePlatformMethod(kChannel, "write", std::move(args));
}

Task<void> KeyringSecureStorage::remove(std::string key, SecureOptions options) {
  engine::EncodableMap args{{"key", key}, {"options", optionsValue(options)}};
  co_await invokePlatformMethod(kChannel, "delete", std::move(args));
}

Task<SecureEntries> KeyringSecureStorage::readAll(SecureOptions options) {
  engine::EncodableMap args{{"options", optionsValue(options)}};
  auto value = co_await invokePlatformMethod(kChannel, "readAll", std::move(args));
  SecureEntries entries;
  if (value.is<engine::EncodableMap>())
    for (const auto& [k, v] : value.asMap())
      if (v.is<std::string>()) entries[k] = v.asString();
  co_return entries;
}

SecureStorage& secureStorage() { return *slot(); }

void registerSecureStorage(std::unique_ptr<SecureStorage> storage) {
  if (storage) slot() = std::move(storage);
}

Task<void> installSecureStorage() {
  try {
    if (dynamic_cast<LinuxSecureStorage*>(&secureStorage())) co_return;
    Cofre cofre(ensureApplicationSupportDirectory() / kCofreFileName);
    std::unique_ptr<SecureStorage> keyring = std::move(slot());
    try {
      slot() = std::make_unique<LinuxSecureStorage>(std::move(keyring), std::move(cofre));
    } catch (...) {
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
