#pragma once
// An HTTP client bound to one base URL, with a chain of hooks every request passes: request
// hooks in the order they were added, then the transport, then reply hooks in that order; a
// failure passes the error hooks in the same order. A hook may answer a request itself (a
// cache), or re-send a request from an error hook through the same client (retries). Bodies
// given as values are sent as JSON; what a reply's body becomes is the request's choice
// (ReplyBody): by default it is decoded as JSON when it looks like it.
//
// Only 2xx replies are successes; any other status fails with kind badResponse and carries the
// reply. A request cancelled by its token fails with OperationCancelled and skips the error
// hooks (nothing retries or answers a request its caller gave up). Main thread only; hooks run
// on the main loop.
//
// Lifetime: destroying the client cancels its requests still under way; each then fails with
// OperationCancelled and no hook runs for it any more, whenever its reply comes.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_transport.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

// How the response cache treats one request.
struct CachePolicy {
  enum class Mode { standard, bypass };
  Mode mode = Mode::standard;
  // Whatever its headers say, an entry is dropped this long after it was stored.
  std::chrono::seconds maxAge{std::chrono::hours(24)};
};

// What a 2xx reply's body becomes (other replies always keep their text, for the error).
enum class ReplyBody {
  json,   // HttpReply::data and the text; a body over kMainLoopJsonBytes is decoded on the CPU pool
  text,   // HttpReply::text only
  bytes,  // HttpReply::bytes only, padded for in-place parsing on a worker (big lists)
};

// The largest JSON body decoded into HttpReply::data on the main loop itself.
inline constexpr std::size_t kMainLoopJsonBytes = 256 * 1024;

struct HttpRequest {
  std::string method = "GET";
  // Relative to the base URL ("/auth/refresh"), or an absolute http(s) URL.
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;  // encoded when the URL is built
  HttpHeaders headers;
  std::optional<engine::EncodableValue> data;  // sent as JSON
  // A JSON body already written, sent as it is in place of data: its keys stay in the writer's
  // order, which a map value cannot keep.
  std::optional<std::string> jsonText;
  // Per-request marks for the hooks ("retry_count", ...); never sent.
  engine::EncodableMap extra;
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> totalTimeout;
  std::optional<CachePolicy> cachePolicy;  // set by a request hook; standard when absent
  CancellationToken cancel;
  ReplyBody replyBody = ReplyBody::json;
  // See TransportRequest: caps, the headers check, progress and the sink (which takes a 2xx
  // body instead of replyBody).
  std::optional<std::uint64_t> maxBodyBytes;
  std::optional<std::uint64_t> maxDecodedBytes;
  HeadersCheck onHeaders;
  ProgressReport onProgress;
  BodySink sink;
};

struct HttpReply {
  int statusCode = 0;
  HttpHeaders headers;
  engine::EncodableValue data;  // json: decoded JSON, the text otherwise, null when empty
  std::string text;             // json and text, and any non-2xx reply: the body as received
  std::shared_ptr<PaddedBytes> bytes;  // bytes: the body as received (see TransportReply::bytes)
  HttpRequest request;
  bool fromCache = false;
};

// A failed request, as hooks and callers see it. A bad response carries its reply.
class HttpFailure : public HttpError {
 public:
  HttpFailure(HttpErrorKind kind, std::string message, HttpRequest request,
              std::optional<HttpReply> reply = std::nullopt);
  const HttpRequest& request() const noexcept { return request_; }
  const std::optional<HttpReply>& reply() const noexcept { return reply_; }
  // "HttpFailure [badResponse]: <message>"
  std::string toString() const override;

 private:
  HttpRequest request_;
  std::optional<HttpReply> reply_;
};

// The pieces of the chain. Hooks are shared by the client and must outlive its requests.
class HttpHook {
 public:
  virtual ~HttpHook() = default;
  struct RequestStep {
    HttpRequest request;               // what goes on
    std::optional<HttpReply> answer;  // set: the request is answered without the server
  };
  // Default: passes the request on. Throwing fails the request (the error hooks see it).
  virtual Task<RequestStep> onRequest(HttpRequest request);
  // Default: passes the reply on.
  virtual Task<HttpReply> onResponse(HttpReply reply);
  // Return a reply to answer the request; throw (this or another failure) to pass it on.
  // Default: passes it on.
  virtual Task<HttpReply> onError(HttpFailure failure);
};

class HttpClient {
 public:
  struct Options {
    std::string baseUrl;  // origin with an optional path, joined to request paths with one "/"
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::milliseconds receiveTimeout{60'000};
    int maxRedirects = 5;
    std::string caFile;                  // see TransportRequest::caFile
    HttpTransport* transport = nullptr;  // HttpTransport::shared() when null
  };
  explicit HttpClient(Options options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void addHook(std::shared_ptr<HttpHook> hook) { hooks_.push_back(std::move(hook)); }
  const std::string& baseUrl() const { return options_.baseUrl; }
  // The request's full URL, query included.
  std::string urlFor(const HttpRequest& request) const;

  // Through every hook. Throws HttpFailure.
  Task<HttpReply> fetch(HttpRequest request);
  Task<HttpReply> get(std::string path, std::vector<std::pair<std::string, std::string>> query = {});
  Task<HttpReply> post(std::string path, std::optional<engine::EncodableValue> data = std::nullopt);
  Task<HttpReply> patch(std::string path, std::optional<engine::EncodableValue> data = std::nullopt);
  Task<HttpReply> put(std::string path, std::optional<engine::EncodableValue> data = std::nullopt);
  Task<HttpReply> del(std::string path, std::optional<engine::EncodableValue> data = std::nullopt);

 private:
  using Hooks = std::vector<std::shared_ptr<HttpHook>>;
  Task<HttpReply> sendToServer(HttpRequest request);
  static Task<HttpReply> runErrorHooks(Hooks hooks, LifetimeToken alive, HttpFailure failure);

  Options options_;
  Hooks hooks_;
  // Requests read these, never the client, once they have started waiting.
  LifetimeGuard alive_;
  CancellationSource closing_;
};

// JSON text <-> values for request and reply bodies. jsonBodyValue throws FormatError.
engine::EncodableValue jsonBodyValue(std::string_view text);
std::string jsonBodyText(const engine::EncodableValue& value);
// HttpReply::data for a body: decoded when the headers or the text say JSON (and it parses),
// the text otherwise, null when empty. Live and cached replies both go through it.
engine::EncodableValue replyBodyValue(const HttpHeaders& headers, std::string_view text);
// Fills text and data from a body received as text, as reply.request.replyBody asks.
void setReplyText(HttpReply& reply, std::string text);

}  // namespace narvo::core
