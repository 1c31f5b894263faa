#pragma once
// The backend session: a short-lived session token sent with every request and a refresh token
// that buys a new one. TokenRefresher renews the session when the backend refuses a request
// with 401: one renewal at a time, its result shared by every caller that asked meanwhile, and
// a 45 s cooldown after a failed renewal.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/blocked_account_info.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

class HttpClient;

// Secure-store keys of the session.
inline constexpr const char* kJwtTokenKey = "jwt_token";
inline constexpr const char* kRefreshTokenKey = "refresh_token";
inline constexpr const char* kJwtExpiresAtKey = "jwt_expires_at";
inline constexpr std::chrono::seconds kRefreshCooldown{45};

// The claims (the middle of three "."-separated parts: base64url, strict UTF-8, a JSON object) of
// a JSON Web Token; nullopt for anything else. The signature is NOT checked: only the backend
// can trust these values, so the app uses them for nothing the backend does not check again.
std::optional<engine::EncodableMap> jwtClaims(std::string_view token);
// The "exp" claim of a JSON Web Token, when it is an integer the clock can hold (about ±292
// years from 1970); nullopt for anything else.
std::optional<std::chrono::system_clock::time_point> jwtExpiry(std::string_view token);
// "2024-01-01T00:00:00.000Z" (microseconds added when not zero).
std::string utcIsoTimestamp(std::chrono::system_clock::time_point time);

// Main thread only; lives as long as the client that owns it.
class TokenRefresher {
 public:
  TokenRefresher(HttpClient& http, std::function<SecureStorage&()> storage, Clock& clock);

  // Never throws. Success, or Failure with "REFRESH_COOLDOWN", "NO_REFRESH_TOKEN",
  // "UNAUTHORIZED" (refused: the tokens are deleted and one callback has been called), "SERVER_ERROR"
  // or the mapping of the failure.
  Task<Result<void>> refreshSession();
  // Deletes jwt_token, refresh_token and jwt_expires_at, in this order.
  Task<void> clearTokens();
  // Writes jwt_token, refresh_token (only when given; else the stored one stays) and
  // jwt_expires_at: the token's expiry, or the clock's time plus an hour without one, always as
  // UTC with "Z". Store errors reach the caller.
  Task<void> saveTokens(std::string token, std::optional<std::string> refreshToken);

  // Each is called at most once per renewal; both may run while requests are still failing, so
  // their handlers must be idempotent. Empty until the bootstrap sets them.
  std::function<void()> onSessionExpired;
  std::function<void(BlockedAccountInfo)> onAccountBlocked;

  bool isRenewing() const { return inFlight_.has_value(); }

 private:
  Task<Result<void>> renew(std::uint64_t generation);

  HttpClient& http_;
  std::function<SecureStorage&()> storage_;
  Clock& clock_;
  std::optional<Task<Result<void>>> inFlight_;
  std::uint64_t generation_ = 0;
  std::optional<TimePoint> lastFailure_;
};

}  // namespace narvo::core
