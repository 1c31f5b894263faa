/*
 * Builds the backend client and the hooks around its requests. On the way out, hooks add the
 * session headers and choose the cache policy; on failure, RetryInterceptor may repeat the
 * request, and onBackendError then deals with version demands, blocked accounts and 401 replies.
 * Both send their repeats through fetch, so a repeat meets the hooks again. Marks in
 * HttpRequest::extra therefore carry state from one run to the next: the retry count, the single
 * repeat after a refresh, and a failure already handled. Without them the hooks could loop or
 * react twice.
 */
#include "app/core/api/api_client.hpp"

#include <array>
#include <cctype>

#include "app/core/api/backend_url.hpp"
#include "app/core/identity/device_identity.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_hook.hpp"
#include "app/core/net/response_cache_hook.hpp"
#include "app/core/startup/startup.hpp"
#include "app/core/version/versao_exigida.hpp"

namespace narvo::core {

using engine::EncodableValue;

namespace {
// A missing key and a value that is no bool both count as false.
bool extraFlag(const HttpRequest& r, const char* key) {
  auto it = r.extra.find(key);
  return it != r.extra.end() && it->second.is<bool>() && it->second.asBool();
}
}  // namespace

class ApiClient::AuthHeaderInterceptor : public HttpHook {
 public:
  explicit AuthHeaderInterceptor(ApiClient& client) : client_(client) {}
  Task<RequestStep> onRequest(HttpRequest request) override {
    try {
      std::optional<std::string> token =
          co_await client_.deps_.storage().read(kJwtTokenKey, sharedSecureOptions());
      if (token && !token->empty()) {
        // A token already on the request wins. onBackendError depends on this: the renewed token
        // it sets stays in place when the repeat passes here.
        if (!request.headers.contains("auth-token")) request.headers.set("auth-token", *token);
        if (!request.headers.contains("x-stable-device-id")) {
          std::optional<std::string> id = co_await client_.deps_.stableDeviceId();
          if (id) request.headers.set("x-stable-device-id", *id);
        }
      }
      if (std::optional<std::string> tag = client_.deps_.channelTag()) {
        request.headers.set("x-narvo-canal", *tag);
        std::int64_t build = co_await client_.deps_.requiredVersion->buildAtual();
        if (build > 0) request.headers.set("x-narvo-versao", std::to_string(build));
      }
    } catch (...) {
      // The request still goes out, with the headers set before the error.
      if (!extraFlag(request, kNoErrorReportExtra)) {
        Logger::error("Falha ao ler token no interceptor", "API", std::current_exception());
      }
    }
    co_return RequestStep{std::move(request), std::nullopt};
  }

 private:
  ApiClient& client_;
};

class ApiClient::CachePolicyHook : public HttpHook {
 public:
  Task<RequestStep> onRequest(HttpRequest request) override {
    // Replaces whatever policy the caller had put on the request.
    request.cachePolicy = cachePolicyFor(request.path);
    co_return RequestStep{std::move(request), std::nullopt};
  }
};

class ApiClient::RetryInterceptor : public HttpHook {
 public:
  explicit RetryInterceptor(ApiClient& client) : client_(client) {}
  Task<HttpReply> onError(HttpFailure failure) override {
    auto it = failure.request().extra.find(kRetryCountExtra);
    // Counts the retries already made, 0 when the mark is missing. With kMaxRetries at 3, failures
    // with n = 0, 1 and 2 may be repeated and n = 3 is passed on, so a request is sent at most
    // four times by this hook.
    int n = it != failure.request().extra.end() && it->second.is<std::int64_t>() ? static_cast<int>(it->second.asInt()) : 0;
    if (!retryPolicy(failure, n)) throw failure;
    Duration wait = client_.retryDelay(failure, n);
    co_await client_.deps_.wait(wait);
    HttpRequest again = failure.request();
    again.extra[kRetryCountExtra] = static_cast<std::int64_t>(n + 1);
    std::optional<HttpFailure> repeatFailure;
    try {
      HttpReply reply = co_await client_.http().fetch(std::move(again));
      co_return reply;
    } catch (const HttpFailure& f) {
      repeatFailure = f;
    }
    // The repeat's failure already met every hook of its own run; mark it so the backend-error
    // hook of this run does not handle it a second time.
    HttpRequest handled = repeatFailure->request();
    handled.extra["backend_error_handled"] = true;
    throw HttpFailure(repeatFailure->kind(), repeatFailure->message(), std::move(handled), repeatFailure->reply());
  }

 private:
  ApiClient& client_;
};

class ApiClient::BackendErrorHook : public HttpHook {
 public:
  explicit BackendErrorHook(ApiClient& client) : client_(client) {}
  Task<HttpReply> onError(HttpFailure failure) override { return client_.onBackendError(std::move(failure)); }

 private:
  ApiClient& client_;
};

ApiClient& ApiClient::instance() {
  static ApiClient* client = new ApiClient(Dependencies{});
  return *client;
}

ApiClient::ApiClient(Dependencies deps) : deps_(std::move(deps)) {
  // The defaults are filled in first because http_ and refresher_ below are built from them.
  if (deps_.baseUrl.empty()) deps_.baseUrl = backendBaseUrl();
  if (!deps_.storage) deps_.storage = [] () -> SecureStorage& { return secureStorage(); };
  if (!deps_.stableDeviceId) deps_.stableDeviceId = [] { return stableDeviceId(); };
  if (!deps_.channelTag) deps_.channelTag = [] { return distributionChannelTag(); };
  if (!deps_.requiredVersion) deps_.requiredVersion = &VersaoExigida::instance();
  if (!deps_.clock) deps_.clock = &defaultClock();
  if (!deps_.wait) {
    // Must come after the clock default: the lambda keeps this pointer, which could otherwise be
    // null.
    Clock* clock = deps_.clock;
    deps_.wait = [clock](Duration d) { return delay(d, *clock); };
  }
  // A given seed makes the sequence of retry waits repeatable.
  jitter_.seed(deps_.jitterSeed ? *deps_.jitterSeed : std::random_device{}());

  http_ = std::make_unique<HttpClient>(HttpClient::Options{.baseUrl = deps_.baseUrl,
                                                           .connectTimeout = std::chrono::seconds(60),
                                                           .receiveTimeout = std::chrono::seconds(60),
                                                           .caFile = deps_.caFile,
                                                           .transport = deps_.transport});
  refresher_ = std::make_unique<TokenRefresher>(*http_, deps_.storage, *deps_.clock);
  // The order matters: the cache policy has to be on the request before ResponseCacheHook sees it,
  // and RetryInterceptor has to mark a repeated failure as handled before BackendErrorHook gets
  // it.
  http_->addHook(std::make_shared<AuthHeaderInterceptor>(*this));
  http_->addHook(std::make_shared<CachePolicyHook>());
  http_->addHook(std::make_shared<ResponseCacheHook>(*http_, store_, *deps_.clock));
  http_->addHook(std::make_shared<RetryInterceptor>(*this));
  http_->addHook(std::make_shared<BackendErrorHook>(*this));
}

CachePolicy ApiClient::cachePolicyFor(std::string_view path) {
  // "/sync/" and "/user/" replies carry server passwords: they are never kept.
  static constexpr std::array<std::string_view, 6> bypassed{"/auth/",    "/tickets", "/notifications",
                                                             "/version", "/sync/",   "/user/"};
  // A prefix without a closing slash also covers the bare path: "/tickets" matches itself and
  // "/tickets/5", while "/user/" does not match "/user".
  for (std::string_view prefix : bypassed) {
    if (path.starts_with(prefix)) return CachePolicy{.mode = CachePolicy::Mode::bypass};
  }
  return CachePolicy{};
}

bool ApiClient::isAuthenticatedRequest(const HttpRequest& r) {
  // A refresh counts as authenticated even when it carries none of these headers.
  return r.path == "/auth/refresh" || r.headers.contains("auth-token") || r.headers.contains("x-auth-token") ||
         r.headers.contains("authorization");
}

bool ApiClient::retryPolicy(const HttpFailure& failure, int n) {
  if (n >= kMaxRetries) return false;
  const std::string& m = failure.request().method;
  // A timeout or a lost connection does not tell whether the server carried out the request, so
  // repeating one of these could apply a change twice.
  if (m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE") return false;
  switch (failure.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::connectionError:
    case HttpErrorKind::protocolMismatch:
      return true;
    case HttpErrorKind::badResponse: {
      int s = failure.statusCode().value_or(0);
      return s == 429 || s == 502 || s == 503 || s == 504;
    }
    default:
      return false;
  }
}

Duration ApiClient::retryDelay(const HttpFailure& failure, int n) {
  if (failure.reply()) {
    if (auto after = failure.reply()->headers.get("retry-after")) {
      const std::string& v = *after;
      // Two digits at most, which keeps stoi in range and sends an HTTP date to the fallback. "30"
      // waits 30 s; "0", "75" and "120" use the backoff instead.
      if (!v.empty() && v.size() <= 2 && std::all_of(v.begin(), v.end(), ::isdigit)) {
        int seconds = std::stoi(v);
        if (seconds >= 1 && seconds <= 59) return std::chrono::seconds(seconds);
      }
    }
  }
  std::uniform_int_distribution<int> jitter(0, 249);
  // Gives 500 to 749 ms for n = 0, 1000 to 1249 ms for n = 1 and 2000 to 2249 ms for n = 2. The
  // random part spreads out clients that failed together.
  return std::chrono::milliseconds(500LL << n) + std::chrono::milliseconds(jitter(jitter_));
}

Task<void> ApiClient::clearSession() {
  std::exception_ptr error;
  try {
    co_await refresher_->clearTokens();
  } catch (...) {
    error = std::current_exception();
  }
  // Runs even when deleting the tokens failed, so replies of the old session do not stay in
  // memory.
  store_.clear();
  if (error) std::rethrow_exception(error);
}

// Returns the reply of a successful repeat or throws the failure it was given. Version demands are
// checked first, for any reply, then an account block, and last a 401, which leads to one session
// refresh and one repeat.
Task<HttpReply> ApiClient::onBackendError(HttpFailure failure) {
  const HttpRequest& request = failure.request();
  if (extraFlag(request, "backend_error_handled")) throw failure;
  const std::optional<HttpReply>& reply = failure.reply();
  if (reply) {
    try {
      co_await deps_.requiredVersion->verificarResposta(reply->statusCode, reply->data);
    } catch (const std::exception&) {
      // A demand that cannot be stored must not hide the request's own failure.
    }
  }
  std::optional<BlockedAccountInfo> block = reply ? BlockedAccountInfo::fromResponse(reply->data) : std::nullopt;
  // A block reported to a request without credentials leaves the stored session alone and goes on
  // to the 401 checks.
  if (block && isAuthenticatedRequest(request)) {
    try {
      // Done before the handler is called, so the handler runs after the attempt to end the
      // session. A storage error is dropped so that it cannot keep the handler from running.
      co_await clearSession();
    } catch (const std::exception&) {
    }
    // A blocked refresh is reported by the refresher itself, once for its renewal.
    if (request.path != "/auth/refresh" && onAccountBlocked()) onAccountBlocked()(*block);
    throw failure;
  }
  if (!reply || reply->statusCode != 401) throw failure;
  if (!request.headers.contains("auth-token") && !request.headers.contains("authorization")) throw failure;
  // Refreshing because a refresh got 401 would recurse, and the mark limits a request to one
  // repeat.
  if (request.path == "/auth/refresh" || extraFlag(request, kAuthRetriedExtra)) throw failure;

  Result<void> refreshed = co_await refreshSession();
  if (refreshed.isSuccess()) {
    std::optional<std::string> token;
    try {
      token = co_await deps_.storage().read(kJwtTokenKey, sharedSecureOptions());
    } catch (const std::exception&) {
    }
    HttpRequest again = request;
    // The copied request can still hold the rejected token, and AuthHeaderInterceptor leaves a
    // present header alone, so it must be overwritten here.
    again.headers.set("auth-token", token.value_or(""));
    again.extra[kAuthRetriedExtra] = true;
    bool repeatFailed = false;
    try {
      HttpReply repeated = co_await http_->fetch(std::move(again));
      co_return repeated;
    } catch (const HttpFailure&) {
      repeatFailed = true;
    }
    // The caller sees the session error that started the refresh, not the repeat's.
    if (repeatFailed) throw failure;
  }
  // Reached only when the refresh failed, since the branch above returns or throws. Other codes,
  // such as those of a network error, keep the stored session for a later attempt.
  const std::string& code = refreshed.error().code();
  if (code == "UNAUTHORIZED" || code == "NO_REFRESH_TOKEN") {
    // The refresher has already told the app (once for the renewal); the cache still goes.
    try {
      co_await clearSession();
    } catch (const std::exception&) {
    }
  }
  throw failure;
}

}  // namespace narvo::core
