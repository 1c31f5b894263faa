// The method channels' binary codec: any bytes decode or throw CodecError, and what decodes
// encodes to bytes that decode to the same encoding again.
#include <cstdint>
#include <optional>

#include "engine/standard_codec.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using namespace narvo::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  try {
    Bytes encoded = codec::encode(codec::decode(bytes));
    // Compared as bytes: a NaN double is never equal to itself as a value.
    narvo::fuzz::check(codec::encode(codec::decode(encoded)) == encoded, "value encoding round trip");
  } catch (const CodecError&) {
  }
  try {
    MethodCall call = codec::decodeMethodCall(bytes);
    Bytes encoded = codec::encodeMethodCall(call);
    narvo::fuzz::check(codec::encodeMethodCall(codec::decodeMethodCall(encoded)) == encoded, "method call round trip");
  } catch (const CodecError&) {
  }
  try {
    MethodResponse response = codec::decodeResponse(size ? std::optional<Bytes>(bytes) : std::nullopt);
    if (const auto* error = std::get_if<MethodError>(&response)) {
      Bytes encoded = codec::encodeError(*error);
      auto again = codec::decodeResponse(encoded);
      narvo::fuzz::check(std::holds_alternative<MethodError>(again) &&
                             codec::encodeError(std::get<MethodError>(again)) == encoded,
                         "error reply round trip");
    } else if (const auto* value = std::get_if<EncodableValue>(&response)) {
      Bytes encoded = codec::encodeSuccess(*value);
      auto again = codec::decodeResponse(encoded);
      narvo::fuzz::check(std::holds_alternative<EncodableValue>(again) &&
                             codec::encodeSuccess(std::get<EncodableValue>(again)) == encoded,
                         "success reply round trip");
    }
  } catch (const CodecError&) {
  }
  return 0;
}
