#pragma once
#include <string>

#include "app/core/errors/exception.hpp"

namespace narvo::catalogue_data {

// Use before a successful init. Its text form is "Bad state: " + the message.
class DatabaseStateError : public core::Exception {
 public:
  using Exception::Exception;
  std::string toString() const override { return "Bad state: " + message(); }
};

}  // namespace narvo::catalogue_data
