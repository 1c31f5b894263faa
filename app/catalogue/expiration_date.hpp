#pragma once
// The tolerant reading of account expiry dates: what servers put in "exp_date" and what this
// system stores in an account's expirationDate.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/errors/date_time.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

using core::DateTime;

// First matching form of the trimmed text:
//  - "", "null" and "0": none;
//  - a whole number above 0: seconds after the epoch up to 9,999,999,999, milliseconds above;
//  - ISO 8601 (core::tryParseDateTime);
//  - "<weekday> <Mon> <day> <year> ..." with an English month abbreviation and any parts in
//    parentheses removed: that day at local midnight;
//  - a long date of pt_BR, pt, es, fr, de or it (the locale's full date with weekday, then
//    "d MMMM yyyy"), read strictly by ICU: that day at local midnight.
// Anything else, impossible days and times past year 9999 included, gives none. Never throws.
// Any thread.
std::optional<DateTime> parseExpirationDate(std::string_view text);
inline std::optional<DateTime> parseExpirationDate(const std::string& text) { return parseExpirationDate(std::string_view(text)); }
inline std::optional<DateTime> parseExpirationDate(const char* text) { return parseExpirationDate(std::string_view(text)); }
// The same for a decoded value: a text or a number (its decimal form); anything else is none.
std::optional<DateTime> parseExpirationDate(const engine::EncodableValue& value);
std::optional<DateTime> parseExpirationDate(const std::optional<std::string>& text);

// How this system stores an expiry: ISO 8601 in local time with the offset in force then
// ("2026-10-25T01:30:00.000000+00:00"), so it names one instant even in the hour that a
// clock change repeats. Older texts without an offset still read as local time. Any thread.
std::string expiryText(DateTime expiry);

}  // namespace narvo::catalogue
