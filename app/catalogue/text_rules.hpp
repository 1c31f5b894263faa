#pragma once
// Small text rules shared by the account helpers. Pure functions, any thread.
#include <string>
#include <string_view>

namespace narvo::catalogue {

// Text without the white space at both ends: ASCII white space and the Unicode spaces a paste
// brings along (no-break space, the U+2000 range, ideographic space, a byte-order mark...).
std::string_view trimText(std::string_view text);
// ASCII letters in lower case; other bytes unchanged.
std::string asciiLower(std::string_view text);
// Full Unicode lower case (root locale), for names typed by the user. Malformed UTF-8 comes
// back with U+FFFD in place of the bad bytes.
std::string unicodeLower(std::string_view text);
bool containsText(std::string_view text, std::string_view part);

}  // namespace narvo::catalogue
