/*
 * Forwards each storage operation as one method call on a platform channel, with the arguments
 * packed into a map. The options travel as a nested map in every call. Replies are checked by type
 * before use, and an exception from the call passes through to whoever awaits the operation.
 */
#include "app/core/secure/keyring_secure_storage.hpp"

#include "app/core/channels/platform_channel.hpp"

namespace narvo::core {

namespace {
constexpr const char* kChannel = "narvo/secure_storage";

engine::EncodableValue optionsValue(const SecureOptions& options) {
  engine::EncodableMap map;
  for (const auto& [k, v] : options) map[k] = v;
  return map;
}
}  // namespace

Task<std::optional<std::string>> KeyringSecureStorage::read(std::string key, SecureOptions options) {
  engine::EncodableMap args{{"key", key}, {"options", optionsValue(options)}};
  auto value = co_await invokePlatformMethod(kChannel, "read", std::move(args));
  // A reply that is not a string counts as "no such entry", not as an error.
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
  // A reply that is not a map gives an empty result, and entries whose value is not a string are
  // left out.
  SecureEntries entries;
  if (value.is<engine::EncodableMap>())
    for (const auto& [k, v] : value.asMap())
      if (v.is<std::string>()) entries[k] = v.asString();
  co_return entries;
}

}  // namespace narvo::core
