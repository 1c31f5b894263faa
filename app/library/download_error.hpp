#pragma once
#include <string>
#include <utility>

#include "app/core/errors/exception.hpp"

namespace narvo::library {

// A job's failure: a short snake_case code ("http:404", "sem_espaco:60", ...).
class DownloadError : public core::Exception {
 public:
  DownloadError(std::string code, bool retryable) : core::Exception(code), code_(std::move(code)), retryable_(retryable) {}
  const std::string& code() const noexcept { return code_; }
  bool retryable() const noexcept { return retryable_; }

 private:
  std::string code_;
  bool retryable_;
};

}  // namespace narvo::library
