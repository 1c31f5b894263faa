#pragma once
// UTF-8 text as code points and back, for the e-mail filter and check. Pure; any thread.
#include <unicode/umachine.h>

#include <string>
#include <string_view>
#include <vector>

namespace narvo::account {

// The code points of UTF-8 text; a malformed byte counts as U+FFFD.
std::vector<UChar32> codePoints(std::string_view text);
// Appends c as UTF-8; a value that is not a code point appends nothing.
void appendUtf8(std::string& out, UChar32 c);

}  // namespace narvo::account
