/*
 * Sends catalogue requests and returns the replies as XtreamResponse. send passes link-account
 * pseudo-host addresses to the local answerer and the rest to exchange, the shared step that runs
 * the transfer, logs a failure and rethrows it. get goes through send, while fetchBytes calls
 * exchange directly. getCatalogBody gives exchange a Partial that the transfer's callbacks fill,
 * so a list that seems to have arrived whole can still be returned when the transfer ends in an
 * error.
 */
#include "app/catalogue/xtream_http_client.hpp"

#include "app/catalogue/http_status_error.hpp"
#include "app/catalogue/player_api_urls.hpp"
#include "app/catalogue/xtream_request.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_headers.hpp"

namespace narvo::catalogue {

namespace {

// The type name without its namespaces ("HttpError").
std::string shortTypeName(const std::exception_ptr& error) {
  std::string name = core::exceptionTypeName(error);
  if (std::size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// An exception_ptr can only be examined by rethrowing it, so error must not be null. Any exception
// other than core::HttpError answers false.
bool isTooLarge(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::HttpError& e) {
    return e.kind() == core::HttpErrorKind::tooLarge;
  } catch (...) {
    return false;
  }
}

}  // namespace

// What arrived of a 2xx body before the transfer ended, whichever way it ended, and the head it
// came with. The sink and the headers check write it during the transfer (sink and network
// threads); the main loop reads it after the transfer ended.
struct XtreamHttpClient::Partial {
  std::shared_ptr<core::PaddedBytes> bytes = std::make_shared<core::PaddedBytes>();
  int status = 0;
  core::HttpHeaders headers;
};

bool looksLikeCompleteJsonArray(std::string_view body) {
  // Walks back over JSON white space and judges by the last other byte without parsing, so even a
  // huge body costs little: "[1,2]\n" passes, "[1,2" does not. An empty or blank body is not
  // complete.
  for (std::size_t i = body.size(); i > 0; --i) {
    char c = body[i - 1];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == ']';
  }
  return false;
}

XtreamHttpClient::XtreamHttpClient(core::HttpTransport& transport, LocalAnswerer local)
    : transport_(transport), local_(std::move(local)) {}

XtreamResponse XtreamHttpClient::localResponse(int status, std::string body, XtreamRequest request) {
  XtreamResponse response;
  response.statusCode = status;
  // The size is taken before the next line moves body away.
  response.contentLength = body.size();
  response.body = std::move(body);
  response.headers.set("content-type", "application/json; charset=utf-8");
  response.request = std::move(request);
  return response;
}

core::Task<XtreamResponse> XtreamHttpClient::answerLocally(XtreamRequest request) {
  PseudoHostRequest parsed = parsePseudoHostUrl(request.url);
  // Read while request is still whole, since the replies below move it.
  bool forced = hasNoCacheHeader(request.headers);
  // With no answerer set, the caller gets a 502 response with a JSON body, not an exception.
  if (!local_) co_return localResponse(502, "{\"error\":\"naoBaixou\"}", std::move(request));
  LocalAnswer answer = co_await local_(std::move(parsed.accountId), std::move(parsed.params), forced);
  co_return localResponse(answer.status, std::move(answer.body), std::move(request));
}

core::Task<XtreamResponse> XtreamHttpClient::exchange(XtreamRequest request, std::shared_ptr<Partial> partial) {
  core::TransportRequest t;
  t.method = request.method;
  t.url = request.url;
  t.headers = request.headers;
  // Unset timeouts leave the defaults of TransportRequest in place.
  if (request.connectTimeout) t.connectTimeout = *request.connectTimeout;
  if (request.receiveTimeout) t.receiveTimeout = *request.receiveTimeout;
  t.cancel = request.cancel;
  const std::uint64_t cap = request.maxBodyBytes;
  t.maxBodyBytes = cap;
  t.maxDecodedBytes = cap;  // a gzip bomb stops too
  // The callbacks hold shared pointers by value, so the status, headers and buffer stay alive for
  // as long as the transport keeps the callbacks.
  if (partial) {
    t.onHeaders = [partial](int status, const core::HttpHeaders& headers) {
      partial->status = status;
      partial->headers = headers;
      return true;
    };
    // Straight into the padded buffer the decoder reads: the body is never copied again.
    t.sink = [bytes = partial->bytes](std::string_view chunk) { bytes->append(chunk); };
  }
  std::string url = request.url;
  std::exception_ptr error;
  try {
    core::TransportReply reply = co_await transport_.send(std::move(t));
    XtreamResponse response;
    response.statusCode = reply.status;
    response.headers = std::move(reply.headers);
    // A 2xx body went to the sink, any other stayed in the reply.
    const bool success = reply.status >= 200 && reply.status < 300;
    if (partial && success) response.bytes = partial->bytes;
    else response.body = std::move(reply.body);
    response.contentLength = response.bodyText().size();
    response.request = std::move(request);
    co_return response;
  } catch (const core::HttpError& e) {
    // The message is replaced by one that names the cap, but the kind stays tooLarge, because
    // getCatalogBody tests for it through isTooLarge.
    error = e.kind() == core::HttpErrorKind::tooLarge
                ? std::make_exception_ptr(core::HttpError(
                      core::HttpErrorKind::tooLarge, "Resposta do servidor maior que o limite de " + std::to_string(cap) + " bytes"))
                : std::current_exception();
  } catch (...) {
    error = std::current_exception();
  }
  // Address and error text both pass through sanitizeForLog on their way to the log; the caller
  // receives the error itself, with its text unchanged.
  core::Logger::warning("Falha na requisição a " + core::sanitizeForLog(url), "XtreamHttpClient.send",
                        core::LoggedError(core::sanitizeForLog(core::exceptionText(error))));
  std::rethrow_exception(error);
}

core::Task<XtreamResponse> XtreamHttpClient::send(XtreamRequest request) {
  if (isLinkAccountPseudoHost(request.url)) co_return co_await answerLocally(std::move(request));
  co_return co_await exchange(std::move(request), nullptr);
}

core::Task<XtreamResponse> XtreamHttpClient::get(std::string uri, core::HttpHeaders extraHeaders,
                                                 std::uint64_t maxBodyBytes) {
  XtreamRequest request;
  request.url = std::move(uri);
  request.headers = std::move(extraHeaders);
  request.maxBodyBytes = maxBodyBytes;
  co_return co_await send(std::move(request));
}

core::Task<XtreamResponse> XtreamHttpClient::getCatalogBody(std::string uri, core::HttpHeaders extraHeaders) {
  XtreamRequest request;
  request.url = std::move(uri);
  request.headers = std::move(extraHeaders);
  request.maxBodyBytes = kListBodyCap;
  // The routing of send is repeated here because this method calls exchange itself in order to
  // pass partial.
  if (isLinkAccountPseudoHost(request.url)) co_return co_await answerLocally(std::move(request));
  auto partial = std::make_shared<Partial>();
  // exchange consumes request, and a response rebuilt after a failure still has to carry it.
  XtreamRequest copy = request;
  std::exception_ptr failure;
  try {
    co_return co_await exchange(std::move(request), partial);
  } catch (...) {
    failure = std::current_exception();
  }
  // Every condition must hold to keep the data: status exactly 200 (it is 0 if no headers
  // arrived), a failure other than the size cap, at least 1024 bytes, and a closing "]". A
  // connection lost after 5000 bytes ending in "]" yields a response; with 1023 bytes, or an end
  // inside an object, the failure goes on to the caller.
  if (partial->status != 200 || isTooLarge(failure) || partial->bytes->size() < 1024 ||
      !looksLikeCompleteJsonArray(partial->bytes->view()))
    std::rethrow_exception(failure);
  XtreamResponse response;
  response.statusCode = partial->status;
  response.headers = std::move(partial->headers);
  // Marks the response as rescued and names the error type, such as "HttpError", so that callers
  // can tell it from a transfer that ended normally.
  response.headers.set(std::string(kTruncatedBodyHeader), shortTypeName(failure));
  response.bytes = std::move(partial->bytes);
  // Read through response.bytes, because the line above left partial->bytes null.
  response.contentLength = response.bytes->size();
  response.request = std::move(copy);
  co_return response;
}

core::Task<std::string> XtreamHttpClient::fetchBytes(std::string uri, std::chrono::milliseconds limit) {
  XtreamRequest request;
  // uri is copied, not moved, because HttpStatusError below still needs it.
  request.url = uri;
  request.headers.set("accept-encoding", "identity");
  request.connectTimeout = limit;
  request.receiveTimeout = limit;  // each piece within limit of the previous one
  request.maxBodyBytes = kDetailBodyCap;
  XtreamResponse response = co_await exchange(std::move(request), nullptr);
  // Only 200 is accepted, so other success codes such as 204 or 206 throw as well.
  if (response.statusCode != 200) throw HttpStatusError(response.statusCode, std::move(uri));
  // No Partial was passed to exchange, so the data is in body, not in bytes.
  co_return std::move(response.body);
}

}  // namespace narvo::catalogue
