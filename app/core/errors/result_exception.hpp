#pragma once
// What unwrapping a failed Result throws.
#include <string>
#include <utility>

#include "app/core/errors/api_error.hpp"
#include "app/core/errors/exception.hpp"

namespace narvo::core {

// What unwrapping a Failure or a Loading throws. what() is the error's text form.
class ResultException : public Exception {
 public:
  explicit ResultException(ApiError error)
      : Exception(error.toString()), error_(std::move(error)) {}
  const ApiError& error() const noexcept { return error_; }
  // "ResultException: " + the error's text form
  std::string toString() const override { return "ResultException: " + message(); }

 private:
  ApiError error_;
};

}  // namespace narvo::core
