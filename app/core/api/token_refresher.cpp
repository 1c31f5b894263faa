/*
 * Renews the backend session with the stored refresh token and reads the expiry out of session
 * tokens. refreshSession() checks the cooldown, then either joins the renewal held in inFlight_ or
 * starts renew(), which reads the store, posts to the server and saves or deletes the tokens.
 * inFlight_, generation_ and lastFailure_ are shared between calls without a lock, so calls must
 * stay on one thread.
 */
#include "app/core/api/token_refresher.hpp"

#include <nlohmann/json.hpp>

#include <ctime>

#include "app/core/errors/format_error.hpp"
#include "app/core/errors/json_value.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::core {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

ApiError cooldownError() {
  return ApiError("REFRESH_COOLDOWN", "Refresh cooldown ativo", "Aguarde alguns segundos antes de tentar novamente",
                  std::nullopt, true);
}
// The literal text is used when the lookup yields no message.
ApiError noRefreshTokenError() {
  return ApiError("NO_REFRESH_TOKEN", "No refresh token stored",
                  lookupMessage(MessageKey::sessionExpiredSignInAgain).value_or("Sessao expirou. Faca login novamente"),
                  std::nullopt, false);
}
ApiError emptyReplyError() {
  return ApiError("SERVER_ERROR", "Refresh returned empty body",
                  lookupMessage(MessageKey::serverUnavailableTryAgain)
                      .value_or("Servidor temporariamente indisponivel. Tente novamente."),
                  std::nullopt, true);
}

}  // namespace

std::optional<EncodableMap> jwtClaims(std::string_view token) {
  try {
    auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
    // For "aa.bbb.cc" first is 2 and second is 6, so the length 6 - 2 - 1 = 3 picks out "bbb".
    auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    // parse() rejects malformed UTF-8.
    auto json = nlohmann::json::parse(*payload);
    if (!json.is_object()) return std::nullopt;
    EncodableValue claims = fromJson(json);
    return claims.asMap();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::chrono::system_clock::time_point> jwtExpiry(std::string_view token) {
  auto claims = jwtClaims(token);
  if (!claims) return std::nullopt;
  auto exp = claims->find("exp");
  // An integer past INT64_MAX arrives as a double and counts as none.
  if (exp == claims->end() || !exp->second.is<std::int64_t>()) return std::nullopt;
  // Seconds the clock's nanosecond count cannot hold (past about ±292 years from 1970) would
  // wrap to some other date; such a claim counts as none.
  using std::chrono::system_clock;
  // With nanosecond ticks this is 9,223,372,036 s. The cast rounds toward zero, so a value at the
  // limit still fits when it is converted back to ticks.
  constexpr auto kLimit = std::chrono::duration_cast<std::chrono::seconds>(system_clock::duration::max()).count();
  std::int64_t seconds = exp->second.asInt();
  if (seconds > kLimit || seconds < -kLimit) return std::nullopt;
  return system_clock::time_point(std::chrono::seconds(seconds));
}

std::string utcIsoTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto us = duration_cast<microseconds>(time.time_since_epoch()).count();
  std::int64_t secs = us / 1'000'000;
  std::int64_t frac = us % 1'000'000;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 microsecond gives secs 0
  // and frac -1, which become -1 and 999999 and print as 1969-12-31T23:59:59.999999Z.
  if (frac < 0) {
    frac += 1'000'000;
    --secs;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char fraction[16];
  if (frac % 1000 == 0) std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(frac / 1000));
  else std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(frac));
  return std::string(buf) + fraction + "Z";
}

// The store is fetched through the function at each use, not here. http and clock are kept as
// references and must outlive this object.
TokenRefresher::TokenRefresher(HttpClient& http, std::function<SecureStorage&()> storage, Clock& clock)
    : http_(http), storage_(std::move(storage)), clock_(clock) {}

// A removal that throws ends the sequence and leaves the later keys stored; renew() turns such an
// error into its result.
Task<void> TokenRefresher::clearTokens() {
  SecureStorage& store = storage_();
  co_await store.remove(kJwtTokenKey, sharedSecureOptions());
  co_await store.remove(kRefreshTokenKey, sharedSecureOptions());
  co_await store.remove(kJwtExpiresAtKey, sharedSecureOptions());
}

Task<void> TokenRefresher::saveTokens(std::string token, std::optional<std::string> refreshToken) {
  SecureStorage& store = storage_();
  auto expiry = jwtExpiry(token).value_or(clock_.wallNow() + std::chrono::hours(1));
  co_await store.write(kJwtTokenKey, token, sharedSecureOptions());
  if (refreshToken) co_await store.write(kRefreshTokenKey, *refreshToken, sharedSecureOptions());
  co_await store.write(kJwtExpiresAtKey, utcIsoTimestamp(expiry), sharedSecureOptions());
}

// The difference must be below 45 s: after a failure at 100 s a call at 144 s is turned away and
// one at 145 s goes ahead.
Task<Result<void>> TokenRefresher::refreshSession() {
  // The cooldown comes first: callers during it never join a running renewal.
  if (lastFailure_ && clock_.now() - *lastFailure_ < kRefreshCooldown) co_return Failure{cooldownError()};
  if (!inFlight_) {
    std::uint64_t generation = ++generation_;
    Task<Result<void>> started = renew(generation);
    // A renewal that finished without suspending has already run its own inFlight_.reset().
    // Storing it now would leave a finished task there, and later callers would keep getting its
    // old result instead of starting a new renewal.
    if (!started.isReady()) inFlight_ = started;
    Result<void> result = co_await started;
    co_return result;
  }
  // The local copy keeps the task usable while waiting, since the renewal empties inFlight_ before
  // it returns.
  Task<Result<void>> joined = *inFlight_;
  Result<void> result = co_await joined;
  co_return result;
}

// Runs one renewal and gathers its outcome in locals that are applied after the try blocks. Store
// and network errors become a result instead of escaping, because an exception leaving this
// coroutine would skip the reset of inFlight_ and later callers would join a dead renewal.
Task<Result<void>> TokenRefresher::renew(std::uint64_t generation) {
  Result<void> result = Success();
  bool startCooldown = false;
  // co_await is not allowed inside a catch handler, so the handler only records the refusal here
  // and the tokens are deleted once it has ended.
  std::optional<HttpFailure> refused;
  std::optional<BlockedAccountInfo> block;
  try {
    SecureStorage& store = storage_();
    std::optional<std::string> refreshToken = co_await store.read(kRefreshTokenKey, sharedSecureOptions());
    // This case starts no cooldown, so a session saved by a new sign-in can be renewed at once.
    if (!refreshToken || refreshToken->empty()) {
      result = Failure{noRefreshTokenError()};
      // The session cannot be renewed: tell the app once for this renewal.
      if (onSessionExpired) onSessionExpired();
    } else {
      HttpRequest request;
      request.method = "POST";
      request.path = "/auth/refresh";
      request.data = EncodableValue(EncodableMap{{"refreshToken", *refreshToken}});
      HttpReply reply = co_await http_.fetch(std::move(request));
      if (reply.statusCode != 200 || reply.text.empty() || reply.data.isNull()) {
        startCooldown = true;
        result = Failure{emptyReplyError()};
      } else if (!reply.data.is<EncodableMap>()) {
        throw FormatError("The refresh reply is not a JSON object");
      } else {
        const EncodableValue* token = reply.data.find("token");
        const EncodableValue* newRefresh = reply.data.find("refreshToken");
        if (token && !token->isNull() && !token->is<std::string>()) throw FormatError("\"token\" is not text");
        if (newRefresh && !newRefresh->isNull() && !newRefresh->is<std::string>()) {
          throw FormatError("\"refreshToken\" is not text");
        }
        if (!token || token->isNull()) {
          // A renewal that brought no token renewed nothing.
          startCooldown = true;
          result = Failure{emptyReplyError()};
        } else {
          std::optional<std::string> refresh;
          if (newRefresh && newRefresh->is<std::string>()) refresh = newRefresh->asString();
          co_await saveTokens(token->asString(), std::move(refresh));
          // Only a renewal whose tokens reached the store clears the earlier failure.
          lastFailure_.reset();
        }
      }
    }
  } catch (const HttpFailure& failure) {
    if (failure.reply()) block = BlockedAccountInfo::fromResponse(failure.reply()->data);
    // Blocked-account details count as a refusal whatever the status code. A refusal deletes the
    // tokens and starts no cooldown, so the next call normally ends at the missing refresh token
    // without a request.
    if (failure.statusCode() == 401 || block) {
      refused = failure;
    } else {
      startCooldown = true;
      result = Failure{ApiError::fromException(failure)};
    }
  } catch (const std::exception& error) {
    startCooldown = true;
    result = Failure{ApiError::fromException(error)};
  }
  if (refused) {
    try {
      co_await clearTokens();
      result = Failure{ApiError::unauthorized("HttpFailure 401: " + refused->message())};
    } catch (const std::exception& error) {
      // Every caller gets an answer; the tokens may still be there, so the next 401 tries again.
      result = Failure{ApiError::fromException(error)};
    }
    // One callback at most runs here: a block with no handler set falls back to the
    // expired-session one. This happens even when deleting the tokens failed.
    if (block && onAccountBlocked) {
      onAccountBlocked(*block);
    } else if (onSessionExpired) {
      onSessionExpired();
    }
  }
  // Stamped at the end, so time spent waiting for the server does not use up the cooldown.
  if (startCooldown) lastFailure_ = clock_.now();
  // The numbers differ when a newer renewal has started meanwhile; its entry must stay for its own
  // callers to join.
  if (generation_ == generation) inFlight_.reset();
  co_return result;
}

}  // namespace narvo::core
