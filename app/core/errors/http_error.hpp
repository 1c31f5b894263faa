#pragma once
// The failure the HTTP client throws for a request that did not produce a usable reply.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/errors/exception.hpp"

namespace narvo::core {

enum class HttpErrorKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  totalTimeout,    // the whole exchange outlived its total limit
  connectionError,
  // The peer does not speak TLS (a plain http server behind an https address).
  protocolMismatch,
  cancelled,
  badResponse,     // a reply arrived with a status the caller does not accept
  badCertificate,
  tooLarge,        // the body passed its byte cap (as sent, or once decoded)
  refused,         // the client turned the reply down (headers check, https-to-http redirect)
  unknown,
};

// "connectionTimeout", "badResponse", ...
std::string_view httpErrorKindName(HttpErrorKind kind);

// Whether a TLS failure text names a clear protocol mismatch ("wrong version number", "unknown
// protocol", ...) and no certificate problem.
bool isTlsProtocolMismatchText(std::string_view text);

class HttpError : public Exception {
 public:
  HttpError(HttpErrorKind kind, std::string message, std::optional<int> statusCode = std::nullopt,
            std::optional<std::string> responseBody = std::nullopt)
      : Exception(std::move(message)),
        kind_(kind),
        statusCode_(statusCode),
        responseBody_(std::move(responseBody)) {}

  HttpErrorKind kind() const noexcept { return kind_; }
  // The reply's status; absent when no reply arrived or it carried none.
  const std::optional<int>& statusCode() const noexcept { return statusCode_; }
  // The reply body as received (usually JSON text); absent without a reply.
  const std::optional<std::string>& responseBody() const noexcept { return responseBody_; }

  // "HttpError [badResponse]: <message>"
  std::string toString() const override;

 private:
  HttpErrorKind kind_;
  std::optional<int> statusCode_;
  std::optional<std::string> responseBody_;
};

}  // namespace narvo::core
