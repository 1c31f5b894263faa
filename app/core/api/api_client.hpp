#pragma once
// ApiClient: the one client of the account backend. Every backend request goes through its
// HttpClient (http()) and passes, in this order: the session and client headers
// (AuthHeaderInterceptor), the per-path cache policy, the in-memory response cache, retries of
// non-mutating requests (RetryInterceptor) and the backend-error handling (a demanded update,
// a blocked account, one session refresh and one repeat on 401).
//
// Main thread only. The process's instance lives for the whole run; instances made for tests
// must outlive every request they start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/api/token_refresher.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/errors/blocked_account_info.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/response_store.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

namespace test {
struct ApiClientTestAccess;
}

class VersaoExigida;

// Marks on HttpRequest::extra that the hooks read.
inline constexpr const char* kRetryCountExtra = "retry_count";
inline constexpr const char* kAuthRetriedExtra = "auth_retentado";
// Set on the requests of the error reporter: their failures are never logged as errors, so a
// failing report cannot report itself.
inline constexpr const char* kNoErrorReportExtra = "sem_relato_de_erro";
inline constexpr int kMaxRetries = 3;

class ApiClient {
 public:
  struct Dependencies {
    std::string baseUrl;                 // backendBaseUrl() when empty
    std::string caFile;                  // see TransportRequest::caFile
    HttpTransport* transport = nullptr;  // HttpTransport::shared()
    std::function<SecureStorage&()> storage;                                // secureStorage()
    std::function<Task<std::optional<std::string>>()> stableDeviceId;      // core::stableDeviceId
    std::function<std::optional<std::string>()> channelTag;                // distributionChannelTag
    VersaoExigida* requiredVersion = nullptr;                               // VersaoExigida::instance()
    Clock* clock = nullptr;                                                 // defaultClock()
    std::function<Task<void>(Duration)> wait;                               // delay() on the clock
    std::optional<std::uint32_t> jitterSeed;                                // random when absent
  };

  // Created on first use with the default dependencies; never released.
  static ApiClient& instance();
  explicit ApiClient(Dependencies dependencies);
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  HttpClient& http() { return *http_; }

  Task<Result<void>> refreshSession() { return refresher_->refreshSession(); }
  // Deletes the three session keys, then empties the response store. Store errors reach the
  // caller after the cache is emptied.
  Task<void> clearSession();

  // Set once by the bootstrap. Each runs at most once per failing request or renewal; the
  // handlers must tolerate being called again by later requests.
  void setOnSessionExpired(std::function<void()> fn) { refresher_->onSessionExpired = std::move(fn); }
  void setOnAccountBlocked(std::function<void(BlockedAccountInfo)> fn) { refresher_->onAccountBlocked = std::move(fn); }
  const std::function<void()>& onSessionExpired() const { return refresher_->onSessionExpired; }
  const std::function<void(BlockedAccountInfo)>& onAccountBlocked() const { return refresher_->onAccountBlocked; }

  static CachePolicy cachePolicyFor(std::string_view path);
  static bool isAuthenticatedRequest(const HttpRequest& request);
  // The wait before retry n (0-based): a "retry-after" of 1 to 59 s, else 500 ms × 2^n plus
  // 0 to 249 ms.
  Duration retryDelay(const HttpFailure& failure, int n);
  static bool retryPolicy(const HttpFailure& failure, int n);

  TokenRefresher& tokenRefresher() { return *refresher_; }

  // Endpoints of the client. None throws.
  Task<bool> checkOnline();
  // Account bodies go out with their keys in the order the object holds them.
  Task<Result<void>> createXtreamAccount(nlohmann::ordered_json account);
  Task<Result<engine::EncodableList>> updateXtreamAccount(std::string accountId, nlohmann::ordered_json changes);
  Task<Result<engine::EncodableList>> fetchSyncedXtreamAccounts();
  Task<Result<void>> deleteXtreamAccount(std::string accountId);
  Task<Result<engine::EncodableMap>> createQrLoginSession();
  Task<Result<engine::EncodableMap>> pollQrLoginStatus(std::string sessionId, std::optional<std::string> pollSecret);
  Task<Result<void>> forgotPassword(std::string email);
  // The device description of sign-in requests.
  Task<engine::EncodableMap> buildDeviceInfo();

  // The hooks, in their order.
  class AuthHeaderInterceptor;
  class CachePolicyHook;
  class RetryInterceptor;
  class BackendErrorHook;

 private:
  friend struct test::ApiClientTestAccess;

  Task<HttpReply> onBackendError(HttpFailure failure);

  Dependencies deps_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<TokenRefresher> refresher_;
  ResponseStore store_;
  std::mt19937 jitter_;
};

// The device description without going through a client (the account provider uses it too).
engine::EncodableMap deviceInfoFor(const std::optional<std::string>& stableDeviceId);

}  // namespace narvo::core
