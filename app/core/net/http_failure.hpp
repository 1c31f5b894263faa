#pragma once
#include <optional>
#include <string>

#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_reply.hpp"

namespace narvo::core {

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

}  // namespace narvo::core
