#pragma once
// Malformed data, as an exception.
#include <string>

#include "app/core/errors/exception.hpp"

namespace narvo::core {

// Malformed data: a body that does not parse, a field of the wrong shape.
class FormatError : public Exception {
 public:
  using Exception::Exception;
  std::string toString() const override;
};

}  // namespace narvo::core
