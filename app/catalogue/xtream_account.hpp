#pragma once
// XtreamAccount: one saved source, either a server account (address, user name, password) or a
// playlist link account (the link in url, no user name and no password); its local JSON form
// (the secure store's list), the backend's read and upload forms, and the tests that decide
// whether two sources are the same. A plain immutable value: any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/core/errors/date_time.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

using core::DateTime;

// The avatars an account can show; stored indexes are brought into 0..kAvatarCount-1.
inline constexpr std::int64_t kAvatarCount = 22;

struct XtreamAccountFields {
  std::string id;
  std::string url;
  std::string username;
  std::string password;
  std::optional<std::string> profileName;
  DateTime createdAt = std::chrono::system_clock::now();
  std::int64_t avatarIndex = 0;
  std::optional<std::int64_t> profileColor;     // 32-bit ARGB
  std::optional<std::string> expirationDate;    // read through parseExpirationDate
  bool isExpired = false;                       // the last check found a problem
  std::optional<std::string> status;            // that problem's text
  bool operator==(const XtreamAccountFields&) const = default;
};

class XtreamAccount {
 public:
  // The url is normalised (normalizeServerUrl); every other field is kept as given. A change
  // is a new record: `auto f = account.fields(); f.isExpired = true; XtreamAccount(std::move(f))`.
  explicit XtreamAccount(XtreamAccountFields fields);

  const XtreamAccountFields& fields() const noexcept { return fields_; }
  const std::string& id() const noexcept { return fields_.id; }
  const std::string& url() const noexcept { return fields_.url; }
  const std::string& username() const noexcept { return fields_.username; }
  const std::string& password() const noexcept { return fields_.password; }
  const std::optional<std::string>& profileName() const noexcept { return fields_.profileName; }
  DateTime createdAt() const noexcept { return fields_.createdAt; }
  std::int64_t avatarIndex() const noexcept { return fields_.avatarIndex; }
  const std::optional<std::int64_t>& profileColor() const noexcept { return fields_.profileColor; }
  const std::optional<std::string>& expirationDate() const noexcept { return fields_.expirationDate; }
  bool isExpired() const noexcept { return fields_.isExpired; }
  const std::optional<std::string>& status() const noexcept { return fields_.status; }

  // No user name and no password: a playlist link.
  bool isLinkAccount() const noexcept { return fields_.username.empty() && fields_.password.empty(); }
  // The expiry date parses and `now` (to the microsecond) is strictly after it.
  bool isPastExpiration(DateTime now = std::chrono::system_clock::now()) const;

  // The local form, keys in the order "id", "url", "username", "password", "profileName",
  // "createdAt", "avatarIndex", "profileColor", "expirationDate", "isExpired", "status";
  // absent values as null.
  nlohmann::ordered_json toJson() const;
  // Reads the local form. Throws core::FormatError naming the field (never its value) for a
  // missing or non-text "id" or "url" and for any value of another type than the form's.
  static XtreamAccount fromJson(const nlohmann::ordered_json& json);

  // Reads one account of the backend's list (either key spelling; numbers given as texts or
  // reals read as integers). Throws core::FormatError for a value of the wrong type and for an
  // account without an id.
  static XtreamAccount fromCloudJson(const engine::EncodableMap& json);
  // The upload body: "account_id", "url", "username", "password", "profile_name" (when set),
  // "avatar_index", "profile_color" (when set), "expiration_date" (when it parses, as ISO
  // 8601), "created_at", in that order: the backend reads the body as written.
  nlohmann::ordered_json toCloudJson() const;

  bool operator==(const XtreamAccount&) const = default;

 private:
  XtreamAccountFields fields_;
};

// True when there is an active account and it is flagged or past its expiry.
bool isActiveAccountExpired(const XtreamAccount* activeAccount, DateTime now = std::chrono::system_clock::now());

// True when the last check flagged the account because the server refused its login ("Auth
// Failed") while its expiry date has not passed: its password, not its subscription, is what
// the user has to look at.
bool loginWasRefused(const XtreamAccount& account, DateTime now = std::chrono::system_clock::now());

// The key that tells two sources of one server and user apart: the profile name, or the
// fallback when the name is none or blank, trimmed and in lower case.
std::string accountNameKey(const std::optional<std::string>& profileName, std::string_view fallback);
// Same address and user name (exact texts) and the same name key.
bool isSameXtreamAccount(const XtreamAccount& account, std::string_view address, std::string_view username,
                         std::string_view nameKey);
// A link account of the same link with the same name key.
bool isSameM3uAccount(const XtreamAccount& account, std::string_view link, std::string_view nameKey);

}  // namespace narvo::catalogue
