/*
 * Parses a date with optional time and zone, in the style of ISO 8601, and gives nullopt for text
 * that does not fit. A cursor reads the text once from left to right, and the parts are
 * range-checked as they are gathered. Text with a zone is then computed as UTC, while text without
 * one goes through mktime as local time. Both paths end in the same check against the clock's
 * range.
 */
#include "app/core/errors/date_time.hpp"

#include <cctype>
#include <cstdint>
#include <ctime>

namespace narvo::core {

namespace {

// The instant, or nullopt when the clock cannot hold it: its nanosecond count spans only the
// years 1677 to 2262, and an overflow there would wrap to some other date.
std::optional<DateTime> instant(std::int64_t seconds, long micros) {
  using namespace std::chrono;
  // duration_cast truncates toward zero, so both limits still fit when they are converted back to
  // the clock's own unit.
  constexpr std::int64_t kMax = duration_cast<microseconds>(DateTime::duration::max()).count();
  constexpr std::int64_t kMin = duration_cast<microseconds>(DateTime::duration::min()).count();
  // Years have at most four digits, so this product is far from overflowing.
  std::int64_t total = seconds * 1'000'000 + micros;
  if (total > kMax || total < kMin) return std::nullopt;
  return DateTime(duration_cast<DateTime::duration>(microseconds(total)));
}

// A cursor in which accept moves on only when the character matches, so optional parts can be
// probed one after another. A failed digits call may already have consumed some digits, so its
// callers give up instead of trying another form.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  bool accept(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  bool isDigit() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  // Exactly `count` digits.
  std::optional<int> digits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (!isDigit()) return std::nullopt;
      value = value * 10 + (text_[pos_++] - '0');
    }
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<DateTime> tryParseDateTime(std::string_view text) {
  using namespace std::chrono;
  Reader in(text);
  // A leading plus is consumed and ignored; the comma expression yields 1 with or without it.
  int sign = in.accept('-') ? -1 : (in.accept('+'), 1);
  auto year = in.digits(4);
  if (!year) return std::nullopt;
  // Dashes are used in both places or in neither: 2024-03-05 and 20240305 pass, 2024-0305 does
  // not.
  bool dashes = in.accept('-');
  auto month = in.digits(2);
  if (!month || (dashes && !in.accept('-'))) return std::nullopt;
  auto day = in.digits(2);
  if (!day) return std::nullopt;
  int y = sign * *year;
  // Years are within ±9999, well inside std::chrono::year's range.
  const year_month_day date{std::chrono::year{y}, std::chrono::month{unsigned(*month)},
                            std::chrono::day{unsigned(*day)}};
  // Rejects days the month lacks, such as 30 February, with leap years taken into account.
  if (!date.ok()) return std::nullopt;

  int hour = 0, minute = 0, second = 0;
  long micros = 0;
  bool hasZone = false;
  int offsetMinutes = 0;
  if (in.accept('T') || in.accept(' ')) {
    auto h = in.digits(2);
    if (!h) return std::nullopt;
    hour = *h;
    bool colon = in.accept(':');
    if (colon || in.isDigit()) {
      auto m = in.digits(2);
      if (!m) return std::nullopt;
      minute = *m;
      bool colon2 = in.accept(':');
      // Colons follow the same rule: 10:30:45 and 103045 pass, 10:3045 and 1030:45 do not.
      if ((colon2 && !colon) || (!colon2 && colon && in.isDigit())) return std::nullopt;
      if (colon2 || in.isDigit()) {
        auto s = in.digits(2);
        if (!s) return std::nullopt;
        second = *s;
        if (in.accept('.') || in.accept(',')) {
          if (!in.isDigit()) return std::nullopt;
          // The weight of the next digit in microseconds: .25 gives 2 * 100000 + 5 * 10000 =
          // 250000. After six digits it is 0, so further digits are read but dropped without
          // rounding.
          long scale = 100000;
          while (in.isDigit()) {
            int digit = in.peek() - '0';
            in.accept(in.peek());
            if (scale > 0) micros += digit * scale;
            scale /= 10;
          }
        }
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    in.accept(' ');
    if (in.accept('Z') || in.accept('z')) {
      hasZone = true;
    } else if (in.peek() == '+' || in.peek() == '-') {
      int offsetSign = in.peek() == '-' ? -1 : 1;
      in.accept(in.peek());
      auto oh = in.digits(2);
      if (!oh) return std::nullopt;
      int om = 0;
      if (in.accept(':') || in.isDigit()) {
        auto m = in.digits(2);
        if (!m) return std::nullopt;
        om = *m;
      }
      if (*oh > 23 || om > 59) return std::nullopt;
      hasZone = true;
      offsetMinutes = offsetSign * (*oh * 60 + om);
    }
  }
  if (!in.atEnd()) return std::nullopt;

  if (hasZone) {
    // Taking the offset away gives UTC: 01:00+02:00 has offset 120, so the sum lands on 23:00 of
    // the day before.
    auto civil = sys_days{date} + hours{hour} + minutes{minute - offsetMinutes} + seconds{second};
    return instant(civil.time_since_epoch().count(), micros);
  }
  std::tm local{};
  // std::tm counts years from 1900 and months from 0.
  local.tm_year = y - 1900;
  local.tm_mon = *month - 1;
  local.tm_mday = *day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies.
  local.tm_isdst = -1;
  std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1) && !(y == 1969 && *month == 12 && *day == 31)) {
    return std::nullopt;
  }
  return instant(seconds, micros);
}

}  // namespace narvo::core
