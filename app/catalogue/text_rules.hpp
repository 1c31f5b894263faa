#pragma once
// Small text rules shared by the account helpers. Pure functions, any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

// Text without the white space at both ends: ASCII white space and the Unicode spaces a paste
// brings along (no-break space, the U+2000 range, ideographic space, a byte-order mark...).
std::string_view trimText(std::string_view text);
// Whether text holds white space (ASCII or the Unicode spaces trimText knows) or a control
// character (C0, DEL, C1) anywhere.
bool hasBlankOrControl(std::string_view text);
// ASCII letters in lower case; other bytes unchanged.
std::string asciiLower(std::string_view text);
// Full Unicode lower case (root locale), for names typed by the user. Malformed UTF-8 comes
// back with U+FFFD in place of the bad bytes.
std::string unicodeLower(std::string_view text);
bool containsText(std::string_view text, std::string_view part);
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// An optional sign and decimal digits, nothing else, within int64.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);
// Unicode characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);
// The text a decoded JSON value stands for: texts as they are, integers (and reals that hold
// one) in decimal, booleans as true/false, lists and maps in their debug form; none for null.
std::optional<std::string> decodedValueText(const engine::EncodableValue& value);

}  // namespace narvo::catalogue
