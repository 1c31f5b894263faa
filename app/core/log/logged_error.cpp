/*
 * Turns a caught exception into text on construction; a null pointer leaves the text unset.
 */
#include "app/core/log/logged_error.hpp"

#include "app/core/errors/exception.hpp"

namespace narvo::core {

LoggedError::LoggedError(const std::exception_ptr& error) {
  if (error) text_ = exceptionText(error);
}

LoggedError::LoggedError(const std::exception& error) : text_(exceptionText(error)) {}

}  // namespace narvo::core
