#pragma once
// Compact JSON text, spelled the way the cache files have always been spelled: no whitespace,
// strings escaped only where JSON requires it (\b \t \n \f \r, other control characters as
// \u00xx in lower case, quote and backslash), non-ASCII text as UTF-8, integers in decimal and
// doubles in their shortest round-trip form with a ".0" on integral values ("3.0", "1e+21",
// "1e-7"). Any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/encodable_value.hpp"

namespace narvo::core {

// Appends text as a JSON string (quotes included). Malformed UTF-8 is replaced by U+FFFD, so
// the output is always valid JSON.
void appendJsonString(std::string& out, std::string_view text);
void appendJsonInt(std::string& out, std::int64_t value);
// Throws FormatError for NaN and infinities, which JSON cannot hold.
void appendJsonDouble(std::string& out, double value);
// Maps keep their (sorted) key order; bytes become an array of numbers.
void appendJsonValue(std::string& out, const engine::EncodableValue& value);
std::string encodeJson(const engine::EncodableValue& value);

}  // namespace narvo::core
