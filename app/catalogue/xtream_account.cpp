/*
 * Converts saved accounts between the local JSON form, the backend's map and the upload body, and
 * decides whether an account has expired or matches a given source. Both readers collect values in
 * an XtreamAccountFields and hand it to the constructor, which normalises the url, so the
 * comparisons further down work on normalised addresses. A wrong type in a text field throws
 * through wrongField, while an unreadable creation date falls back to the current time. Integers
 * are strict in the local form and lenient in the backend's.
 */
#include "app/catalogue/xtream_account.hpp"

#include <cmath>
#include <limits>

#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/server_address.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/log_record.hpp"

namespace narvo::catalogue {

namespace {

using Json = nlohmann::ordered_json;
using engine::EncodableMap;
using engine::EncodableValue;

// The message carries the key and the expected type but not the value, which matters for fields
// such as "password". Callers rely on it not returning: the code after a call uses the value as if
// the check had passed.
[[noreturn]] void wrongField(std::string_view key, std::string_view expected) {
  throw core::FormatError("campo \"" + std::string(key) + "\" nao e " + std::string(expected));
}

// --- the local form -------------------------------------------------------------------------

const Json* localMember(const Json& json, const char* key) {
  auto found = json.find(key);
  // Null counts as absent, which matches toJson writing unset values as null. The pointer refers
  // into json and is valid only as long as that object is.
  return found == json.end() || found->is_null() ? nullptr : &*found;
}

std::string requiredText(const Json& json, const char* key) {
  const Json* value = localMember(json, key);
  if (!value || !value->is_string()) wrongField(key, "texto");
  return value->get<std::string>();
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
  const Json* value = localMember(json, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongField(key, "texto");
  return value->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& json, const char* key) {
  const Json* value = localMember(json, key);
  if (!value) return std::nullopt;
  // The unsigned case comes first because is_number_integer is also true for unsigned values, and
  // get<std::int64_t> would wrap a large one. So 9223372036854775808 (2^63) is refused instead of
  // turning negative.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) wrongField(key, "inteiro");
    return static_cast<std::int64_t>(number);
  }
  // Reals are refused too, even whole ones such as 1.0.
  if (!value->is_number_integer()) wrongField(key, "inteiro");
  return value->get<std::int64_t>();
}

// The text a value of the local form stands for, for the lenient "createdAt".
std::string localValueText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// --- the backend's form ---------------------------------------------------------------------

const EncodableValue* cloudMember(const EncodableMap& json, const char* key) {
  auto found = json.find(key);
  return found == json.end() || found->second.isNull() ? nullptr : &found->second;
}

// The order of keys is the precedence. An absent or null entry passes the search on to the next
// spelling, and foundKey is left untouched when none matches.
const EncodableValue* firstCloudMember(const EncodableMap& json, std::initializer_list<const char*> keys,
                                       const char** foundKey = nullptr) {
  for (const char* key : keys) {
    if (const EncodableValue* value = cloudMember(json, key)) {
      if (foundKey) *foundKey = key;
      return value;
    }
  }
  return nullptr;
}

std::optional<std::string> cloudText(const EncodableValue* value, const char* key) {
  if (!value) return std::nullopt;
  if (!value->is<std::string>()) wrongField(key, "texto");
  return value->asString();
}

// An integer as the backend may send it: a number (reals truncated) or a text that spells one.
std::optional<std::int64_t> lenientInteger(const EncodableValue* value) {
  if (!value) return std::nullopt;
  if (value->is<std::int64_t>()) return value->asInt();
  if (value->is<double>()) {
    const double number = std::trunc(value->asDouble());
    // 9.2e18 lies just under 2^63, so the cast below is defined; NaN and infinities also end here.
    // A value of -2.9 has already become -2.
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  // " 12 " gives 12, but "12.5" gives nullopt because parseWholeNumber wants the whole text used
  // up.
  if (value->is<std::string>()) return parseWholeNumber(trimText(value->asString()));
  return std::nullopt;
}

// Since the fallback is the clock, two reads of the same undated record can get different creation
// times and then compare unequal.
DateTime parsedOrNow(const std::optional<std::string>& text) {
  if (text)
    if (auto parsed = core::tryParseDateTime(*text)) return *parsed;
  return std::chrono::system_clock::now();
}

}  // namespace

XtreamAccount::XtreamAccount(XtreamAccountFields fields) : fields_(std::move(fields)) {
  // Every account passes through here, whichever reader built it, so url() is in normalised form
  // from the start.
  fields_.url = normalizeServerUrl(fields_.url);
}

bool XtreamAccount::isPastExpiration(DateTime now) const {
  const auto expiry = parseExpirationDate(fields_.expirationDate);
  // Both a missing date and one that does not parse count as not expired. Rounding now down drops
  // finer digits: with an expiry on a whole microsecond, a clock 400 ns later is not yet past it.
  return expiry && std::chrono::floor<std::chrono::microseconds>(now) > *expiry;
}

Json XtreamAccount::toJson() const {
  Json json = Json::object();
  json["id"] = fields_.id;
  json["url"] = fields_.url;
  json["username"] = fields_.username;
  json["password"] = fields_.password;
  json["profileName"] = textOrNull(fields_.profileName);
  json["createdAt"] = core::localIsoTimestamp(fields_.createdAt);
  json["avatarIndex"] = fields_.avatarIndex;
  json["profileColor"] = fields_.profileColor ? Json(*fields_.profileColor) : Json(nullptr);
  json["expirationDate"] = textOrNull(fields_.expirationDate);
  json["isExpired"] = fields_.isExpired;
  json["status"] = textOrNull(fields_.status);
  return json;
}

XtreamAccount XtreamAccount::fromJson(const Json& json) {
  if (!json.is_object()) throw core::FormatError("conta nao e um objeto");
  XtreamAccountFields f;
  f.id = requiredText(json, "id");
  f.url = requiredText(json, "url");
  // Absent credentials become empty texts, and with both empty the record is a link account
  // (isLinkAccount).
  f.username = optionalText(json, "username").value_or("");
  f.password = optionalText(json, "password").value_or("");
  f.profileName = optionalText(json, "profileName");
  const Json* createdAt = localMember(json, "createdAt");
  // The one lenient field here: a value of another type is dumped to text and tried as a date, so
  // a bad creation date does not cost the user the account.
  f.createdAt = parsedOrNow(createdAt ? std::optional(localValueText(*createdAt)) : std::nullopt);
  f.avatarIndex = optionalInteger(json, "avatarIndex").value_or(0);
  f.profileColor = optionalInteger(json, "profileColor");
  f.expirationDate = optionalText(json, "expirationDate");
  if (const Json* expired = localMember(json, "isExpired")) {
    if (!expired->is_boolean()) wrongField("isExpired", "booleano");
    f.isExpired = expired->get<bool>();
  }
  f.status = optionalText(json, "status");
  return XtreamAccount(std::move(f));
}

XtreamAccount XtreamAccount::fromCloudJson(const EncodableMap& json) {
  XtreamAccountFields f;
  const char* idKey = "account_id";
  // idKey follows the spelling that was found, so a type error names the key really present in the
  // data.
  const EncodableValue* id = firstCloudMember(json, {"account_id", "id", "_id"}, &idKey);
  f.id = cloudText(id, idKey).value_or("");
  // Ids name preference keys and cache files of the account: an account without one is refused.
  if (f.id.empty()) throw core::FormatError("conta da nuvem sem id");
  // Unlike in fromJson, a missing url is accepted here and read as an empty text.
  f.url = cloudText(cloudMember(json, "url"), "url").value_or("");
  f.username = cloudText(cloudMember(json, "username"), "username").value_or("");
  f.password = cloudText(cloudMember(json, "password"), "password").value_or("");
  f.profileName = cloudText(cloudMember(json, "profile_name"), "profile_name");
  f.avatarIndex = lenientInteger(firstCloudMember(json, {"avatar_index", "avatarIndex"})).value_or(0);
  f.profileColor = lenientInteger(firstCloudMember(json, {"profile_color", "profileColor"}));
  f.expirationDate = cloudText(cloudMember(json, "expiration_date"), "expiration_date");
  f.createdAt = parsedOrNow(cloudText(cloudMember(json, "created_at"), "created_at"));
  // isExpired and status are not read from the backend, so they keep their defaults: not flagged
  // and no status.
  return XtreamAccount(std::move(f));
}

Json XtreamAccount::toCloudJson() const {
  Json body = Json::object();
  body["account_id"] = fields_.id;
  body["url"] = normalizeServerUrl(fields_.url);
  body["username"] = fields_.username;
  body["password"] = fields_.password;
  // Unset optional values are left out of the body, where toJson writes them as null.
  if (fields_.profileName) body["profile_name"] = *fields_.profileName;
  body["avatar_index"] = fields_.avatarIndex;
  if (fields_.profileColor) body["profile_color"] = *fields_.profileColor;
  // The parsed moment is uploaded, not the stored text, and a text that does not parse is omitted.
  // toJson keeps the text as it is.
  if (const auto expiry = parseExpirationDate(fields_.expirationDate))
    body["expiration_date"] = core::localIsoTimestamp(*expiry);
  body["created_at"] = core::localIsoTimestamp(fields_.createdAt);
  return body;
}

bool isActiveAccountExpired(const XtreamAccount* activeAccount, DateTime now) {
  // No active account counts as not expired. The flag is enough by itself, even when the expiry
  // date is absent or still ahead.
  return activeAccount && (activeAccount->isExpired() || activeAccount->isPastExpiration(now));
}

bool loginWasRefused(const XtreamAccount& account, DateTime now) {
  // The status must match exactly; an absent one compares unequal. Once the date has passed the
  // answer is false, so expiry takes precedence over the refused login.
  return account.isExpired() && account.status() == "Auth Failed" && !account.isPastExpiration(now);
}

std::string accountNameKey(const std::optional<std::string>& profileName, std::string_view fallback) {
  // name is only a view into profileName or fallback until unicodeLower copies it. "  Casa " gives
  // "casa"; a blank name with the fallback " Ana" gives "ana", as the fallback is trimmed below as
  // well.
  std::string_view name = trimText(profileName ? std::string_view(*profileName) : std::string_view());
  if (name.empty()) name = fallback;
  return unicodeLower(trimText(name));
}

// The texts are compared as given, so address should already be in the form normalizeServerUrl
// produces and nameKey should come from accountNameKey; otherwise equal sources may not match.
bool isSameXtreamAccount(const XtreamAccount& account, std::string_view address, std::string_view username,
                         std::string_view nameKey) {
  return account.url() == address && account.username() == username &&
         accountNameKey(account.profileName(), account.username()) == nameKey;
}

bool isSameM3uAccount(const XtreamAccount& account, std::string_view link, std::string_view nameKey) {
  // A link account has an empty user name, so an unnamed one has the empty key, and two unnamed
  // accounts of one link count as the same.
  return account.url() == link && account.isLinkAccount() &&
         accountNameKey(account.profileName(), account.username()) == nameKey;
}

}  // namespace narvo::catalogue
