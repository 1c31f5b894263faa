/*
 * Reads an expiry written in one of several forms into a single instant, and writes an instant
 * back as ISO text with its offset. The overloads for decoded values and optional text hand over
 * to the text parser, which tries a number, ISO, English words and then localized long dates, the
 * first success winning. Dates without a time are resolved in the process's time zone at the
 * moment of the call, so the same text can give another instant after a zone change.
 */
#include "app/catalogue/expiration_date.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/text_rules.hpp"

namespace narvo::catalogue {

namespace {

using namespace std::chrono;

// The clock counts nanoseconds in 64 bits: instants after 2262-04-11 (or before 1677-09-21)
// cannot be held, so such dates read as none instead of overflowing.
constexpr std::int64_t kLatestMillis = duration_cast<milliseconds>(system_clock::duration::max()).count();
// Rounded down to 9,223,372,036, so a count of seconds at the limit still fits once multiplied
// into nanoseconds.
constexpr std::int64_t kLatestSeconds = kLatestMillis / 1000;

// ASCII blanks only: space and tab through carriage return. Bytes of a multi-byte UTF-8 character
// do not match.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The calendar check comes before mktime, which would otherwise carry 30 February into March.
// Callers pass values already within 1 to 12 and 1 to 31.
std::optional<DateTime> localMidnight(int year, int month, int day) {
  const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)}, std::chrono::day{unsigned(day)}};
  if (year < 1 || year > 9999 || !date.ok()) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // A negative value makes mktime work out whether summer time applies on that date.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  // The year check lets 2300 through, but the clock cannot hold it; this stops it before
  // from_time_t overflows.
  if (seconds > kLatestSeconds || seconds < -kLatestSeconds) return std::nullopt;
  return time_point_cast<system_clock::duration>(system_clock::from_time_t(seconds));
}

// Every part in parentheses removed together with the blanks before it, as "\s*\(.*\)" would
// on one line: from the first "(" to the last ")" of the line.
std::string withoutParentheses(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t lineEnd = std::min(text.find('\n', i), text.size());
    std::string_view line = text.substr(i, lineEnd - i);
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    // A line with ")" only before "(" is kept whole. Otherwise the cut is greedy: "a (b) c (d)"
    // becomes "a", losing the c between the two parts.
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      std::size_t start = open;
      while (start > 0 && isBlank(line[start - 1])) --start;
      out.append(line.substr(0, start));
      out.append(line.substr(close + 1));
    } else {
      out.append(line);
    }
    if (lineEnd < text.size()) out += '\n';
    i = lineEnd + 1;
  }
  return out;
}

// For "Sun Oct 25 2026 00:00:00 GMT+0000 (UTC)" the words at 1, 2 and 3 give October, 25 and 2026.
// The weekday is not checked, and the time and offset after the year are ignored.
std::optional<DateTime> englishDateOfWords(std::string_view text) {
  const std::string cleaned = withoutParentheses(text);
  std::vector<std::string_view> parts;
  // The parts are views into cleaned, which must therefore live until the last of them is read.
  std::string_view rest = trimText(cleaned);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    parts.push_back(rest.substr(0, end));
    while (end < rest.size() && isBlank(rest[end])) ++end;
    rest.remove_prefix(end);
  }
  if (parts.size() < 4) return std::nullopt;
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = 0;
  // The match is exact, case included: "Oct" gives 10, while "oct" and "October" leave month at 0
  // and the text is refused.
  for (std::size_t m = 0; m < kMonths.size(); ++m)
    if (parts[1] == kMonths[m]) month = static_cast<int>(m) + 1;
  const auto day = parseWholeNumber(parts[2]);
  const auto year = parseWholeNumber(parts[3]);
  // The ranges are checked before the casts to int, so a huge number cannot wrap into a plausible
  // date. Days such as 30 February are left to localMidnight.
  if (month == 0 || !day || !year || *day < 1 || *day > 31 || *year < 1 || *year > 9999) return std::nullopt;
  return localMidnight(static_cast<int>(*year), month, static_cast<int>(*day));
}

// The long-date formats, built once per thread: ICU formats are not safe to share.
const std::vector<std::unique_ptr<icu::SimpleDateFormat>>& longDateFormats() {
  thread_local const std::vector<std::unique_ptr<icu::SimpleDateFormat>> formats = [] {
    std::vector<std::unique_ptr<icu::SimpleDateFormat>> out;
    for (const char* name : {"pt_BR", "pt", "es", "fr", "de", "it"}) {
      const icu::Locale locale(name);
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::DateTimePatternGenerator> generator(
          icu::DateTimePatternGenerator::createInstance(locale, status));
      std::vector<icu::UnicodeString> patterns;
      // One status covers both steps: a generator that could not be created is not dereferenced,
      // and a failed pattern is dropped on the next line. The plain day-month-year pattern is
      // added either way.
      if (U_SUCCESS(status)) patterns.push_back(generator->getBestPattern(icu::UnicodeString("yMMMMEEEEd"), status));
      if (U_FAILURE(status)) patterns.clear();
      patterns.emplace_back("d MMMM yyyy");
      for (const auto& pattern : patterns) {
        UErrorCode formatStatus = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, formatStatus);
        if (U_FAILURE(formatStatus)) continue;
        // Strict fields make ICU refuse an impossible day instead of rolling it into the next
        // month.
        format->setLenient(false);
        out.push_back(std::move(format));
      }
    }
    return out;
  }();
  return formats;
}

std::optional<DateTime> localizedLongDate(std::string_view text) {
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (const auto& format : longDateFormats()) {
    // The formats follow the process's time zone as it is now, so midnight is local midnight.
    format->adoptTimeZone(icu::TimeZone::createDefault());
    icu::ParsePosition position(0);
    const UDate millis = format->parse(unicode, position);
    // The whole text must be consumed; a date followed by further words fails here and the next
    // format is tried.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) continue;
    // Checked while still a double, because converting NaN or an out-of-range value to an integer
    // is undefined.
    if (!std::isfinite(millis) || std::abs(millis) > static_cast<double>(kLatestMillis)) continue;
    return time_point_cast<system_clock::duration>(system_clock::time_point{} +
                                                   milliseconds{static_cast<std::int64_t>(millis)});
  }
  return std::nullopt;
}

}  // namespace

std::optional<DateTime> parseExpirationDate(std::string_view text) {
  text = trimText(text);
  if (text.empty() || text == "null" || text == "0") return std::nullopt;
  // A whole number settles the matter: when it is refused, the later forms are not tried. So
  // "20261025" counts as seconds, a day in August 1970, and not as a compact date.
  if (const auto number = parseWholeNumber(text)) {
    if (*number <= 0) return std::nullopt;
    // 1761350400 is taken as seconds and becomes 1761350400000, midnight UTC on 2025-10-25. The
    // product cannot overflow, as the factor is at most ten digits, but 9,999,999,999 seconds lies
    // past the clock's limit and gives none.
    const std::int64_t millis = *number <= 9'999'999'999 ? *number * 1000 : *number;
    if (millis > kLatestMillis) return std::nullopt;
    return time_point_cast<system_clock::duration>(system_clock::time_point{} + milliseconds{millis});
  }
  if (auto iso = core::tryParseDateTime(text)) return iso;
  if (auto words = englishDateOfWords(text)) return words;
  return localizedLongDate(text);
}

std::optional<DateTime> parseExpirationDate(const engine::EncodableValue& value) {
  if (!value.is<std::string>() && !value.is<std::int64_t>() && !value.is<double>()) return std::nullopt;
  return parseExpirationDate(decodedValueText(value));
}

std::optional<DateTime> parseExpirationDate(const std::optional<std::string>& text) {
  return text ? parseExpirationDate(std::string_view(*text)) : std::nullopt;
}

std::string expiryText(DateTime expiry) {
  using namespace std::chrono;
  auto whole = time_point_cast<seconds>(expiry);
  // The cast rounds towards zero, so an instant before 1970 can land a second late. At -1.5 s it
  // gives -1; stepping back to -2 leaves 500000 microseconds instead of a negative fraction.
  if (whole > expiry) whole -= seconds(1);
  const auto micros = duration_cast<microseconds>(expiry - whole).count();
  const std::time_t t = system_clock::to_time_t(whole);
  std::tm local{};
  localtime_r(&t, &local);
  // An offset of odd seconds (local mean time, before zones) has no ISO form: UTC instead.
  if (local.tm_gmtoff % 60 != 0) {
    gmtime_r(&t, &local);
    local.tm_gmtoff = 0;
  }
  const long offset = local.tm_gmtoff / 60;
  // The sign is printed separately because division would lose it: -30 minutes has 0 whole hours.
  // An offset of -210 minutes prints as -03:30.
  const long absolute = offset < 0 ? -offset : offset;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long long>(micros), offset < 0 ? '-' : '+', absolute / 60, absolute % 60);
  return buffer;
}

}  // namespace narvo::catalogue
