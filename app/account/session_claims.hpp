#pragma once
// Who a session belongs to, read from the session token's claims or the stored user object.
#include <optional>
#include <string>
#include <string_view>

#include "engine/encodable_value.hpp"

namespace narvo::account {

// The "id" of a user object as text (a string as it is, an integer in decimal); nullopt when it
// is absent, of another kind or empty.
std::optional<std::string> userIdOf(const engine::EncodableMap& user);

// The claim "id" of a session token (core::jwtClaims). The signature is not checked here, so the
// value is only good for choosing whose local data this computer keeps; nothing else may be
// decided on it (the backend checks the token on every request). nullopt for no token, not
// exactly three parts, claims that do not decode to an object, or no usable "id".
std::optional<std::string> userIdFromJwt(const std::optional<std::string>& token);

// The same "id" rule over the JSON text stored under "user_data"; nullopt on any error.
std::optional<std::string> userIdFromJson(std::string_view text);

}  // namespace narvo::account
