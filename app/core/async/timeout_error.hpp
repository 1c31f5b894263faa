#pragma once
// The failure of an operation that outlived its time limit (withTimeout's).
#include <stdexcept>
#include <string>

namespace narvo::core {

class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(const std::string& message = "operation timed out") : std::runtime_error(message) {}
};

}  // namespace narvo::core
