/*
 * Extracts a user id from token claims or stored JSON; both readers end in userIdOf and so share
 * one rule.
 */
#include "app/account/session_claims.hpp"

#include <nlohmann/json.hpp>

#include "app/core/api/token_refresher.hpp"
#include "app/core/errors/json_value.hpp"

namespace narvo::account {

std::optional<std::string> userIdOf(const engine::EncodableMap& user) {
  auto id = user.find("id");
  if (id == user.end()) return std::nullopt;
  // Stays empty for an id of another kind, which then gives nullopt just like an empty string.
  std::string text;
  if (id->second.is<std::string>()) text = id->second.asString();
  else if (id->second.is<std::int64_t>()) text = std::to_string(id->second.asInt());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> userIdFromJwt(const std::optional<std::string>& token) {
  if (!token) return std::nullopt;
  std::optional<engine::EncodableMap> claims = core::jwtClaims(*token);
  if (!claims) return std::nullopt;
  return userIdOf(*claims);
}

std::optional<std::string> userIdFromJson(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  engine::EncodableValue user = core::fromJson(json);
  return userIdOf(user.asMap());
}

}  // namespace narvo::account
