/*
 * Builds a failure whose base error repeats the status and text of its reply, when there is one.
 */
#include "app/core/net/http_failure.hpp"

#include <utility>

namespace narvo::core {

// The base is initialised first, while the reply is still whole; only then is it moved into
// reply_.
HttpFailure::HttpFailure(HttpErrorKind kind, std::string message, HttpRequest request, std::optional<HttpReply> reply)
    : HttpError(kind, std::move(message), reply ? std::optional<int>(reply->statusCode) : std::nullopt,
                reply ? std::optional<std::string>(reply->text) : std::nullopt),
      request_(std::move(request)),
      reply_(std::move(reply)) {}

std::string HttpFailure::toString() const {
  return "HttpFailure [" + std::string(httpErrorKindName(kind())) + "]: " + message();
}

}  // namespace narvo::core
