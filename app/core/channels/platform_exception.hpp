#pragma once
// The error a native plug-in answers a method call with.
#include <stdexcept>
#include <string>

#include "engine/encodable_value.hpp"

namespace narvo::core {

// A plug-in answered with an error.
class PlatformException : public std::runtime_error {
 public:
  PlatformException(std::string code, std::string message, engine::EncodableValue details);
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const engine::EncodableValue& details() const { return details_; }

 private:
  std::string code_, message_;
  engine::EncodableValue details_;
};

}  // namespace narvo::core
