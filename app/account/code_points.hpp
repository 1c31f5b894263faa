#pragma once
// UTF-8 text as code points, for the e-mail filter and check (core::appendUtf8 goes back). Pure; any thread.
#include <unicode/umachine.h>

#include <string>
#include <string_view>
#include <vector>

namespace narvo::account {

// The code points of UTF-8 text; a malformed byte counts as U+FFFD.
std::vector<UChar32> codePoints(std::string_view text);

}  // namespace narvo::account
