#pragma once
// A broken connection below HTTP, as an exception.
#include <string>

#include "app/core/errors/exception.hpp"

namespace narvo::core {

// A connection that failed or broke below HTTP (refused, reset, host lookup).
class SocketError : public Exception {
 public:
  using Exception::Exception;
  std::string toString() const override;
};

}  // namespace narvo::core
