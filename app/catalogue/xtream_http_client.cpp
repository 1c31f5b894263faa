#include "app/catalogue/xtream_http_client.hpp"

#include "app/catalogue/player_api_urls.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::catalogue {

namespace {

// The type name without its namespaces ("HttpError").
std::string shortTypeName(const std::exception_ptr& error) {
  std::string name = core::exceptionTypeName(error);
  if (std::size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace

// What arrived of a body before the transfer ended, whichever way it ended. Written on the
// network thread during the transfer, read on the main loop after it.
struct XtreamHttpClient::Partial {
  std::string bytes;
  bool tooLarge = false;
};

bool looksLikeCompleteJsonArray(std::string_view body) {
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
  response.contentLength = body.size();
  response.body = std::move(body);
  response.headers.set("content-type", "application/json; charset=utf-8");
  response.request = std::move(request);
  return response;
}

core::Task<XtreamResponse> XtreamHttpClient::answerLocally(XtreamRequest request) {
  PseudoHostRequest parsed = parsePseudoHostUrl(request.url);
  bool forced = hasNoCacheHeader(request.headers);
  if (!local_) co_return localResponse(502, "{\"error\":\"naoBaixou\"}", std::move(request));
  LocalAnswer answer = co_await local_(std::move(parsed.accountId), std::move(parsed.params), forced);
  co_return localResponse(answer.status, std::move(answer.body), std::move(request));
}

core::Task<XtreamResponse> XtreamHttpClient::exchange(XtreamRequest request, std::shared_ptr<Partial> partial) {
  core::TransportRequest t;
  t.method = request.method;
  t.url = request.url;
  t.headers = request.headers;
  if (request.connectTimeout) t.connectTimeout = *request.connectTimeout;
  if (request.receiveTimeout) t.receiveTimeout = *request.receiveTimeout;
  t.cancel = request.cancel;
  const std::uint64_t cap = request.maxBodyBytes;
  // A counting sink: the cap holds for the body as decoded, so a gzip bomb stops too.
  t.sink = [partial, cap](std::string_view chunk) {
    if (partial->bytes.size() + chunk.size() > cap) {
      partial->tooLarge = true;
      throw core::HttpError(core::HttpErrorKind::unknown,
                            "Resposta do servidor maior que o limite de " + std::to_string(cap) + " bytes");
    }
    partial->bytes.append(chunk);
  };
  std::string url = request.url;
  try {
    core::TransportReply reply = co_await transport_.send(std::move(t));
    XtreamResponse response;
    response.statusCode = reply.status;
    response.headers = std::move(reply.headers);
    // A 2xx body went to the sink, any other stayed in the reply.
    response.body = partial->bytes.empty() ? std::move(reply.body) : std::move(partial->bytes);
    response.contentLength = response.body.size();
    response.request = std::move(request);
    co_return response;
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    core::Logger::warning("Falha na requisição a " + core::sanitizeForLog(url), "XtreamHttpClient.send",
                          core::LoggedError(core::sanitizeForLog(core::exceptionText(error))));
    std::rethrow_exception(error);
  }
}

core::Task<XtreamResponse> XtreamHttpClient::send(XtreamRequest request) {
  if (isLinkAccountPseudoHost(request.url)) co_return co_await answerLocally(std::move(request));
  co_return co_await exchange(std::move(request), std::make_shared<Partial>());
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
  if (isLinkAccountPseudoHost(request.url)) co_return co_await answerLocally(std::move(request));
  auto partial = std::make_shared<Partial>();
  XtreamRequest copy = request;
  std::exception_ptr failure;
  try {
    co_return co_await exchange(std::move(request), partial);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only 2xx bodies reach the sink, so bytes there mean the reply was a success.
  if (partial->tooLarge || partial->bytes.size() < 1024 || !looksLikeCompleteJsonArray(partial->bytes))
    std::rethrow_exception(failure);
  XtreamResponse response;
  response.statusCode = 200;
  response.headers.set(std::string(kTruncatedBodyHeader), shortTypeName(failure));
  response.body = std::move(partial->bytes);
  response.contentLength = response.body.size();
  response.request = std::move(copy);
  co_return response;
}

core::Task<std::string> XtreamHttpClient::fetchBytes(std::string uri, std::chrono::milliseconds limit) {
  XtreamRequest request;
  request.url = uri;
  request.headers.set("accept-encoding", "identity");
  request.connectTimeout = limit;
  request.receiveTimeout = limit;  // each piece within limit of the previous one
  request.maxBodyBytes = kDetailBodyCap;
  XtreamResponse response = co_await exchange(std::move(request), std::make_shared<Partial>());
  if (response.statusCode != 200) throw HttpStatusError(response.statusCode, std::move(uri));
  co_return std::move(response.body);
}

}  // namespace narvo::catalogue
