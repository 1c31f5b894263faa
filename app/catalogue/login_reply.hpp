#pragma once
// Reading a player_api login reply ("user_info" with "auth", "status", "exp_date", and a
// top-level "error"). Pure functions over the decoded body, any thread; none fails.
#include <optional>
#include <string>

#include "app/core/errors/date_time.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

using core::DateTime;

// The outcome of the login check of a new account.
struct AccountValidation {
  std::optional<std::string> expirationDate;  // ISO 8601 text
  bool isExpired = false;
  bool operator==(const AccountValidation&) const = default;
};

// True for the "auth" values of a good login: the number 1, the text "1" and true (servers
// send all three).
bool isAuthAccepted(const engine::EncodableValue& auth);

// parseExpirationDate of the "exp_date" of a "user_info" map; none for anything else.
std::optional<DateTime> loginReplyExpiry(const engine::EncodableValue& userInfo);

// The login check of a new account: none when the reply is no map or its "user_info" is there
// but no map (the caller reports an unreadable reply). Flagged when "status" is neither
// "active" nor "trial", when "auth" is not accepted, or when "exp_date" lies before now.
std::optional<AccountValidation> validationFromLoginReply(const engine::EncodableValue& reply, DateTime now);

// A login the server turned down for its user name or password: "auth" is there and not
// accepted, while neither a "status" of "expired" nor a past "exp_date" says the account has
// expired. Servers answer a typo this way (some with "status" "Invalid" and a "message"), so
// such a reply is no expired account.
bool loginRefusesCredentials(const engine::EncodableValue& reply, DateTime now);

// What keeps the server from serving the account: "Expired", "Disabled", "Banned", "Invalid",
// "Auth Failed", or the server's own error or status text; none when nothing does.
std::optional<std::string> accountStatusProblem(const engine::EncodableValue& reply, DateTime now);

}  // namespace narvo::catalogue
