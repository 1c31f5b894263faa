/*
 * Carries a failed load to whoever reports or retries it: one text serves as both exception
 * message and user text, beside a retry flag and an optional underlying exception.
 */
#pragma once
#include <exception>
#include <string>
#include <utility>

#include "app/core/errors/exception.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/core/log/user_facing_text.hpp"

namespace narvo::catalogue {

// The failure of one catalogue load step; message is the user text.
class CatalogLoadException : public core::Exception, public core::CarriesUserText {
 public:
  CatalogLoadException(std::string message, bool retryable, std::exception_ptr cause = nullptr)
      : core::Exception(std::move(message)), retryable_(retryable), cause_(std::move(cause)) {}
  bool retryable() const noexcept { return retryable_; }
  const std::exception_ptr& cause() const noexcept { return cause_; }
  std::string toString() const override { return "CatalogLoadException: " + message(); }
  std::string userText() const override { return message(); }

 private:
  bool retryable_;
  // Null when nothing lies beneath the failure, as the default argument gives; test it first,
  // since std::rethrow_exception needs a non-null pointer.
  std::exception_ptr cause_;
};

}  // namespace narvo::catalogue
