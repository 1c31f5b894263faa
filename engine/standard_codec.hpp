#pragma once
// The one binary codec of the method channels: values, method calls and their replies.
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/encodable_value.hpp"

namespace narvo::engine {

struct CodecError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

struct MethodError {
  std::string code;
  std::string message;
  EncodableValue details;
};

struct NotImplemented {};

// What a method call comes back with: a value, an error, or "no such method".
using MethodResponse = std::variant<EncodableValue, MethodError, NotImplemented>;

namespace codec {
Bytes encode(const EncodableValue& value);
// Throws CodecError on truncated or malformed input, or trailing bytes.
EncodableValue decode(const Bytes& bytes);

Bytes encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const Bytes& bytes);

Bytes encodeSuccess(const EncodableValue& value);
Bytes encodeError(const MethodError& error);
// An empty reply means the receiver had no handler or did not implement the method.
MethodResponse decodeResponse(const std::optional<Bytes>& reply);
}  // namespace codec

}  // namespace narvo::engine
