/*
 * Judges a decoded login reply in three ways: whether a new account validates, what keeps the
 * server from serving it, and whether the credentials were refused. All three look members up
 * through a helper that treats null as absent, and they share the auth test and the date parsing.
 * The date comparison is strict, so an expiry equal to now has not passed yet.
 */
#include "app/catalogue/login_reply.hpp"

#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/text_rules.hpp"

namespace narvo::catalogue {

namespace {

// A member that is there and not null.
const engine::EncodableValue* member(const engine::EncodableValue& map, const std::string& key) {
  const engine::EncodableValue* found = map.find(key);
  return found && !found->isNull() ? found : nullptr;
}

// Only these two words count as active; any other status, known or not, is a problem for the
// callers.
bool isActiveStatus(const std::string& status) {
  const std::string key = asciiLower(trimText(status));
  return key == "active" || key == "trial";
}

}  // namespace

// The text must be exactly "1": "true" or "01" as text is refused, though the boolean true is
// accepted.
bool isAuthAccepted(const engine::EncodableValue& auth) {
  return (auth.is<std::int64_t>() && auth.asInt() == 1) || (auth.is<std::string>() && auth.asString() == "1") ||
         (auth.is<bool>() && auth.asBool());
}

std::optional<DateTime> loginReplyExpiry(const engine::EncodableValue& userInfo) {
  if (!userInfo.is<engine::EncodableMap>()) return std::nullopt;
  const engine::EncodableValue* expiry = member(userInfo, "exp_date");
  if (!expiry) return std::nullopt;
  return parseExpirationDate(decodedValueText(*expiry));
}

std::optional<AccountValidation> validationFromLoginReply(const engine::EncodableValue& reply, DateTime now) {
  if (!reply.is<engine::EncodableMap>()) return std::nullopt;
  const engine::EncodableValue* userInfo = member(reply, "user_info");
  // No user_info, or a null one, gives a validation without date or flag; a user_info of another
  // type gives none, on the next line.
  if (!userInfo) return AccountValidation{};
  if (!userInfo->is<engine::EncodableMap>()) return std::nullopt;

  AccountValidation validation;
  if (const auto* status = member(*userInfo, "status"); status && !isActiveStatus(*decodedValueText(*status)))
    validation.isExpired = true;
  if (const auto* expiry = member(*userInfo, "exp_date")) {
    const std::string text = *decodedValueText(*expiry);
    // An empty or unreadable date changes nothing, while a past one is both kept as text and
    // flagged.
    if (!text.empty()) {
      if (const auto date = parseExpirationDate(text)) {
        validation.expirationDate = expiryText(*date);
        if (*date < now) validation.isExpired = true;
      }
    }
  }
  // Each check can raise the flag but not clear it: status "active" with a future date and auth 0
  // still ends flagged.
  if (const auto* auth = member(*userInfo, "auth"); auth && !isAuthAccepted(*auth)) validation.isExpired = true;
  return validation;
}

std::optional<std::string> accountStatusProblem(const engine::EncodableValue& reply, DateTime now) {
  if (!reply.is<engine::EncodableMap>()) return std::nullopt;
  // A top-level error outranks user_info. The words are sought anywhere in the text and in this
  // order, so "disabled, expired" gives "Expired"; a text with none of them is returned as the
  // server wrote it.
  if (const auto* error = member(reply, "error")) {
    const std::string text = *decodedValueText(*error);
    const std::string lower = unicodeLower(text);
    if (containsText(lower, "expire")) return "Expired";
    if (containsText(lower, "disabled")) return "Disabled";
    if (containsText(lower, "banned")) return "Banned";
    if (containsText(lower, "invalid")) return "Invalid";
    return text;
  }
  const engine::EncodableValue* userInfo = member(reply, "user_info");
  if (!userInfo || !userInfo->is<engine::EncodableMap>()) return std::nullopt;
  // Tested before the status, so auth 0 with status "Banned" gives "Auth Failed".
  if (const auto* auth = member(*userInfo, "auth"); auth && !isAuthAccepted(*auth)) return "Auth Failed";
  const auto* status = member(*userInfo, "status");
  // The date counts only beside an active status; without a status the answer is none whatever
  // exp_date holds.
  if (!status) return std::nullopt;
  const std::string text = *decodedValueText(*status);
  if (isActiveStatus(text)) {
    const auto expiry = loginReplyExpiry(*userInfo);
    if (expiry && *expiry < now) return "Expired";
    return std::nullopt;
  }
  // Unlike in the error text, the whole status must match: "EXPIRED" becomes "Expired", but
  // "expired account" is returned unchanged.
  const std::string key = asciiLower(trimText(text));
  if (key == "expired") return "Expired";
  if (key == "disabled") return "Disabled";
  if (key == "banned") return "Banned";
  return text;
}

bool loginRefusesCredentials(const engine::EncodableValue& reply, DateTime now) {
  if (!reply.is<engine::EncodableMap>()) return false;
  const engine::EncodableValue* userInfo = member(reply, "user_info");
  if (!userInfo || !userInfo->is<engine::EncodableMap>()) return false;
  const auto* auth = member(*userInfo, "auth");
  // A missing auth is no refusal; the server must have sent one that is not accepted.
  if (!auth || isAuthAccepted(*auth)) return false;
  // Panels answer a wrong password with their own status words ("Invalid", ...); only an
  // expired status or a past date says the account itself has run out.
  if (const auto* status = member(*userInfo, "status");
      status && asciiLower(trimText(*decodedValueText(*status))) == "expired")
    return false;
  // Without a readable date the refusal stands: auth 0 and no exp_date gives true, auth 0 and a
  // date before now gives false.
  const auto expiry = loginReplyExpiry(*userInfo);
  return !(expiry && *expiry < now);
}

}  // namespace narvo::catalogue
