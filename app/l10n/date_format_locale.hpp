#pragma once
// Locales and formats for the dates and numbers the interface shows.
#include <chrono>
#include <string>
#include <string_view>

namespace narvo::l10n {

// The locale name to format dates with for a message set's locale: the name when the date
// data has it, else its language, else "en". Any thread.
std::string dateFormatLocale(std::string_view localeName);

// A moment in local time, formatted for a locale from a date skeleton ("yMMMd", "yMd"), the
// way the locale orders and spells those fields. Any thread.
std::string formatDate(std::chrono::system_clock::time_point moment, std::string_view skeleton,
                       std::string_view localeName);

}  // namespace narvo::l10n
