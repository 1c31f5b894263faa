#pragma once
#include <string>
#include <utility>

#include "app/core/errors/exception.hpp"

namespace narvo::catalogue {

// A detail fetch answered with another status than 200. The message holds no address: uri()
// carries the user name and password.
class HttpStatusError : public core::Exception {
 public:
  HttpStatusError(int statusCode, std::string uri)
      : core::Exception("HTTP " + std::to_string(statusCode)), statusCode_(statusCode), uri_(std::move(uri)) {}
  int statusCode() const noexcept { return statusCode_; }
  const std::string& uri() const noexcept { return uri_; }
  std::string toString() const override { return "HttpStatusError: " + message(); }

 private:
  int statusCode_;
  std::string uri_;
};

}  // namespace narvo::catalogue
