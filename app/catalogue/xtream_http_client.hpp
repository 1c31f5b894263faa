#pragma once
// The HTTP client of the catalogue and the account checks for Xtream-style servers, over the
// process's HTTP transport. Requests to the pseudo host of link accounts never reach the
// network: they are answered from the account's playlist index (see LocalAnswerer). Bodies
// arrive as raw bytes, never decoded here; every body has a byte cap.
//
// Threads: main loop only; the transport does the network work on its own thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/catalogue/xtream_request.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_transport.hpp"

namespace narvo::catalogue {

inline constexpr std::string_view kTruncatedBodyHeader = "x-narvo-corpo-truncado";

// Whether the last byte that is not a blank, tab, line feed or carriage return is "]".
bool looksLikeCompleteJsonArray(std::string_view body);

class XtreamHttpClient {
 public:
  // The reply to a pseudo-host request: account id (the URL's first path segment), the query
  // parameters and whether the caller asked for no cache.
  struct LocalAnswer {
    int status = 200;
    std::string body;  // JSON text
  };
  using LocalAnswerer =
      std::function<core::Task<LocalAnswer>(std::string accountId, std::map<std::string, std::string> params,
                                            bool forced)>;

  // transport must outlive the client; local may be empty (no link accounts: such requests
  // then get 502 {"error": "naoBaixou"}).
  XtreamHttpClient(core::HttpTransport& transport, LocalAnswerer local);

  // Any request: the whole response in `body`, whatever its status. Transport failures are
  // thrown (HttpError, OperationCancelled); a body past request.maxBodyBytes, as sent or once
  // decoded (a gzip body counts as what it unpacks to), fails with kind tooLarge.
  core::Task<XtreamResponse> send(XtreamRequest request);
  // A GET with the extra headers, capped at maxBodyBytes.
  core::Task<XtreamResponse> get(std::string uri, core::HttpHeaders extraHeaders = {},
                                 std::uint64_t maxBodyBytes = kDetailBodyCap);
  // A list GET (256 MiB cap). A 2xx body arrives in `bytes`, another status's in `body`. When the
  // transfer breaks after a 200 whose body already holds at least 1024 bytes and ends like a
  // complete JSON array, that body is the answer, with the reply's own status and headers and
  // the header "x-narvo-corpo-truncado" (the name of the failure's type); otherwise the failure
  // is thrown.
  core::Task<XtreamResponse> getCatalogBody(std::string uri, core::HttpHeaders extraHeaders = {});
  // The body of a detail request: "accept-encoding: identity", connect and idle limits of
  // `limit`, 32 MiB cap. Another status than 200 fails with HttpStatusError
  // (http_status_error.hpp).
  core::Task<std::string> fetchBytes(std::string uri, std::chrono::milliseconds limit);

  // A response made here: the body in one piece, its length, "content-type:
  // application/json; charset=utf-8".
  static XtreamResponse localResponse(int status, std::string body, XtreamRequest request);

 private:
  struct Partial;
  // partial: the body goes to its padded buffer, which keeps what arrived if the transfer breaks.
  core::Task<XtreamResponse> exchange(XtreamRequest request, std::shared_ptr<Partial> partial);
  core::Task<XtreamResponse> answerLocally(XtreamRequest request);

  core::HttpTransport& transport_;
  LocalAnswerer local_;
};

}  // namespace narvo::catalogue
