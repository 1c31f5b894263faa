/*
 * Carries a request through the hooks to the transport and turns the outcome into a reply or a
 * failure. The verb helpers build a request and hand it to fetch, which runs the request hooks,
 * sendToServer and the reply hooks in turn, and passes a failure on to runErrorHooks. Reply bodies
 * become values through replyValue, which falls back to plain text when the JSON does not parse.
 * Code that resumes after a wait works on its own copies and a lifetime token, because the client
 * may be gone by then.
 */
#include "app/core/net/http_client.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/json_value.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_hook.hpp"

namespace narvo::core {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// A JSON content type settles it. Otherwise only a body opening with an object or array counts, so
// a bare 42 without that header stays text.
bool looksLikeJson(const HttpHeaders& headers, std::string_view body) {
  if (auto type = headers.get("content-type"); type && type->find("json") != std::string::npos) return true;
  auto first = body.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (body[first] == '{' || body[first] == '[');
}

bool isAbsolute(std::string_view path) { return path.starts_with("http://") || path.starts_with("https://"); }

// A reply's value: the decoded JSON when it looks like JSON and reads as such, else its text.
template <class Decode>
EncodableValue replyValue(const HttpHeaders& headers, std::string_view text, Decode decode) {
  // An empty body gives null even under a JSON content type, so it never reaches the parser.
  if (text.empty()) return EncodableValue();
  if (looksLikeJson(headers, text)) {
    try {
      // Only FormatError falls through to the text below: "[draft] hello" opens like an array,
      // fails to parse and comes back as a string. Other exceptions reach the caller.
      return decode();
    } catch (const FormatError&) {
    }
  }
  return EncodableValue(std::string(text));
}

// A body held in a string of its own is decoded where it is.
EncodableValue replyValueOf(const HttpHeaders& headers, const std::string& text) {
  return replyValue(headers, text, [&text] { return parseJsonValueInPlace(text); });
}

// Takes its own headers and a share of the text, since it runs on a worker while the request's
// coroutine waits.
EncodableValue decodeSharedBody(HttpHeaders headers, std::shared_ptr<const std::string> text) {
  return replyValueOf(headers, *text);
}

}  // namespace

EncodableValue jsonBodyValue(std::string_view text) {
  // Straight into values: a parsed document between the text and the values would hold the
  // body several times over. A byte order mark before the text is passed over.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return parseJsonValue(text);
}

EncodableValue replyBodyValue(const HttpHeaders& headers, std::string_view text) {
  return replyValue(headers, text, [text] { return jsonBodyValue(text); });
}

// statusCode, headers and request must be filled in before this call, because they decide whether
// data is decoded.
void setReplyText(HttpReply& reply, std::string text) {
  reply.text = std::move(text);
  bool success = reply.statusCode >= 200 && reply.statusCode <= 299;
  // A failed reply is decoded whatever the request asked for, so a 404 to a text request still has
  // data for the error hooks. A 200 to the same request leaves data untouched.
  if (!success || reply.request.replyBody == ReplyBody::json) reply.data = replyValueOf(reply.headers, reply.text);
}

std::string jsonBodyText(const EncodableValue& value) {
  // Invalid UTF-8 is replaced rather than failing the request.
  return toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpClient::HttpClient(Options options) : options_(std::move(options)) {
  // Settled once here, so sendToServer can use the pointer without a null check.
  if (!options_.transport) options_.transport = &HttpTransport::shared();
}

HttpClient::~HttpClient() {
  // Revoked before the cancel: a request woken by the cancellation must already find its token
  // dead, or it could go on to run hooks.
  alive_.revoke();
  closing_.cancel();
}

std::string HttpClient::urlFor(const HttpRequest& request) const {
  std::string url;
  if (isAbsolute(request.path)) {
    url = request.path;
  } else {
    url = options_.baseUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += '/';
    std::string_view p = request.path;
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    url += p;
  }
  // The path may bring a query of its own: "/list?a=1" with the pair b=2 becomes "/list?a=1&b=2".
  // Without one, the first pair gets "?" and the rest "&".
  char sep = url.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [k, v] : request.query) {
    url += sep;
    url += percentEncode(k) + "=" + percentEncode(v);
    sep = '&';
  }
  return url;
}

// Sends one request without hooks and throws HttpFailure for a transport error or a status outside
// 2xx. The client's members are read only up to the send; after that wait the code uses locals
// alone, as the client may have been destroyed.
Task<HttpReply> HttpClient::sendToServer(HttpRequest request) {
  TransportRequest t;
  t.method = request.method;
  t.url = urlFor(request);
  t.headers = request.headers;
  if (request.jsonText || request.data) {
    // jsonText wins when both are set. A content type given by the caller is kept, and a request
    // with neither body gets none.
    t.body = request.jsonText ? *request.jsonText : jsonBodyText(*request.data);
    if (!t.headers.contains("content-type")) t.headers.set("content-type", "application/json; charset=utf-8");
  }
  if (!t.headers.contains("accept")) t.headers.set("accept", "application/json, */*");
  // The request's own connect and receive timeouts override the client's. The send and total
  // timeouts have no client-wide default and stay unset unless the request sets them.
  t.connectTimeout = request.connectTimeout.value_or(options_.connectTimeout);
  t.receiveTimeout = request.receiveTimeout.value_or(options_.receiveTimeout);
  t.sendTimeout = request.sendTimeout;
  t.totalTimeout = request.totalTimeout;
  t.maxRedirects = options_.maxRedirects;
  t.maxBodyBytes = request.maxBodyBytes;
  t.maxDecodedBytes = request.maxDecodedBytes;
  t.onHeaders = request.onHeaders;
  t.onProgress = request.onProgress;
  t.caFile = options_.caFile;
  // The transfer stops when its caller gives up or when the client goes away.
  CancellationSource stop;
  // The transport takes a single token, so one source joins both reasons to stop. The two
  // registrations are named locals so that they last through the wait on the transport.
  t.cancel = stop.token();
  auto stopTransfer = [stop]() mutable { stop.cancel(); };
  CancellationRegistration byCaller = request.cancel.onCancel(stopTransfer);
  CancellationRegistration byClient = closing_.token().onCancel(stopTransfer);
  t.sink = request.sink;
  t.paddedBody = request.replyBody == ReplyBody::bytes;
  TransportReply raw;
  try {
    raw = co_await options_.transport->send(std::move(t));
  } catch (const HttpError& e) {
    // Adds the request to the transport's error, so an error hook can see what failed and send it
    // again. Exceptions of other types pass through unchanged.
    throw HttpFailure(e.kind(), e.message(), request);
  }
  HttpReply reply;
  reply.statusCode = raw.status;
  reply.headers = std::move(raw.headers);
  reply.bytes = std::move(raw.bytes);
  reply.request = std::move(request);
  const bool success = reply.statusCode >= 200 && reply.statusCode <= 299;
  // Exactly 262144 bytes are still decoded here; one more sends the body to a worker. Failed
  // replies take the other branch whatever their size.
  if (success && reply.request.replyBody == ReplyBody::json && raw.body.size() > kMainLoopJsonBytes) {
    // A big tree takes seconds to build: not on the main loop.
    auto body = std::make_shared<std::string>(std::move(raw.body));
    reply.data = co_await runInBackground(decodeSharedBody, reply.headers, std::shared_ptr<const std::string>(body));
    // The text may be moved out only after the wait, since the worker reads the same string. The
    // pointer made above is non-const to allow this move without a copy.
    reply.text = std::move(*body);
  } else {
    setReplyText(reply, std::move(raw.body));
  }
  if (reply.statusCode < 200 || reply.statusCode > 299) {
    std::string message = "The request " + reply.request.method + " " + reply.request.path +
                          " was answered with status " + std::to_string(reply.statusCode);
    // Copied before the reply is moved, because the failure holds the request both by itself and
    // inside its reply.
    HttpRequest failed = reply.request;
    throw HttpFailure(HttpErrorKind::badResponse, std::move(message), std::move(failed), std::move(reply));
  }
  co_return reply;
}

// The text's size stands in for that of the tree decoded from it. Bytes count only when this reply
// is their last holder, as dropping a shared buffer frees nothing.
HttpReply::~HttpReply() {
  const std::size_t size = std::max(text.size(), bytes && bytes.use_count() == 1 ? bytes->size() : 0);
  if (size <= kMainLoopJsonBytes || !isMainThread()) return;
  WorkerPool::cpu().submit([data = std::move(data), text = std::move(text), bytes = std::move(bytes)]() mutable {
    // Emptied inside the job, so the memory is released while the worker runs it and not wherever
    // the job object is later destroyed.
    data = EncodableValue();
    text = std::string();
    bytes.reset();
  });
}

// Offers the failure to each hook until one returns a reply, which ends the chain. Static, with
// its own copies of the hooks and the token, so it needs nothing from the client.
Task<HttpReply> HttpClient::runErrorHooks(Hooks hooks, LifetimeToken alive, HttpFailure failure) {
  for (const auto& hook : hooks) {
    if (!alive) throw OperationCancelled();
    try {
      HttpReply answer = co_await hook->onError(failure);
      if (!alive) throw OperationCancelled();
      co_return answer;
    } catch (const HttpFailure& next) {
      // The new failure replaces the old one, so the next hook, or the caller after the last hook,
      // sees what this hook threw.
      failure = next;
    } catch (const std::exception& other) {
      failure = HttpFailure(HttpErrorKind::unknown, other.what(), failure.request(), failure.reply());
    }
  }
  throw failure;
}

Task<HttpReply> HttpClient::fetch(HttpRequest request) {
  // Copies: the client may be destroyed while this request waits.
  const Hooks hooks = hooks_;
  const LifetimeToken alive = alive_.token();
  std::optional<HttpReply> reply;
  std::optional<HttpFailure> failure;
  try {
    for (const auto& hook : hooks) {
      HttpHook::RequestStep step = co_await hook->onRequest(std::move(request));
      if (!alive) throw OperationCancelled();
      // Each hook receives the request as the previous one left it.
      request = std::move(step.request);
      if (step.answer) {
        // An answer skips the remaining request hooks and the server, but still passes every reply
        // hook below, those of the skipped hooks included.
        reply = std::move(step.answer);
        break;
      }
    }
    if (!reply) reply = co_await sendToServer(request);
    if (!alive) throw OperationCancelled();
    for (const auto& hook : hooks) {
      reply = co_await hook->onResponse(std::move(*reply));
      if (!alive) throw OperationCancelled();
    }
  } catch (const OperationCancelled&) {
    // Stands ahead of the general handler, so a cancellation leaves as it is and is not wrapped
    // into a failure for the error hooks.
    throw;
  } catch (const HttpFailure& e) {
    // Only stored here, because C++ does not allow co_await inside a catch handler; the error
    // hooks run after the try block.
    failure = e;
  } catch (const std::exception& e) {
    failure = HttpFailure(HttpErrorKind::unknown, e.what(), request);
  }
  if (failure && !alive) throw OperationCancelled();
  if (failure) {
    // A recovered reply goes straight to the caller without passing the reply hooks. If no hook
    // recovers, the exception leaves fetch from here.
    HttpReply recovered = co_await runErrorHooks(hooks, alive, std::move(*failure));
    co_return recovered;
  }
  co_return std::move(*reply);
}

namespace {
// Everything not set here keeps its default, including an empty cancel token and JSON decoding of
// the reply. Callers needing more fill in an HttpRequest and call fetch.
HttpRequest makeRequest(std::string method, std::string path, std::optional<EncodableValue> data) {
  HttpRequest r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.data = std::move(data);
  return r;
}
}  // namespace

Task<HttpReply> HttpClient::get(std::string path, std::vector<std::pair<std::string, std::string>> query) {
  HttpRequest r = makeRequest("GET", std::move(path), std::nullopt);
  r.query = std::move(query);
  return fetch(std::move(r));
}
Task<HttpReply> HttpClient::post(std::string path, std::optional<EncodableValue> data) {
  return fetch(makeRequest("POST", std::move(path), std::move(data)));
}
Task<HttpReply> HttpClient::patch(std::string path, std::optional<EncodableValue> data) {
  return fetch(makeRequest("PATCH", std::move(path), std::move(data)));
}
Task<HttpReply> HttpClient::put(std::string path, std::optional<EncodableValue> data) {
  return fetch(makeRequest("PUT", std::move(path), std::move(data)));
}
Task<HttpReply> HttpClient::del(std::string path, std::optional<EncodableValue> data) {
  return fetch(makeRequest("DELETE", std::move(path), std::move(data)));
}

}  // namespace narvo::core
