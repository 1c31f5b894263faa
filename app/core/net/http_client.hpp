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
// The request is in http_messages.hpp, the reply in http_reply.hpp, a failure is HttpFailure (http_failure.hpp), a
// hook HttpHook (http_hook.hpp).
//
// Lifetime: destroying the client cancels its requests still under way; each then fails with
// OperationCancelled and no hook runs for it any more, whenever its reply comes.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_reply.hpp"
#include "app/core/net/http_transport.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

class HttpFailure;
class HttpHook;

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
