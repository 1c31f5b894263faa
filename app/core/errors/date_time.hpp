#pragma once
// Lenient reading of ISO 8601 date-times from backend replies.
#include <chrono>
#include <optional>
#include <string_view>

namespace narvo::core {

using DateTime = std::chrono::system_clock::time_point;

// Parses "YYYY-MM-DD", optionally followed by "T" or " " and "HH[:MM[:SS[.ffffff]]]" and a zone
// ("Z", "+HH", "+HHMM", "+HH:MM"); the separators may also be left out ("20240102T030405Z").
// Without a zone the time is local. Fractions beyond microseconds are dropped. Anything else,
// out-of-range fields included, gives nullopt; "" too, and so does a date the clock cannot hold
// (before 1677-09-21 or after 2262-04-11).
std::optional<DateTime> tryParseDateTime(std::string_view text);

}  // namespace narvo::core
