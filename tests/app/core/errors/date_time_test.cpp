#include "app/core/errors/date_time.hpp"

#include <gtest/gtest.h>

namespace narvo::core {
namespace {

using namespace std::chrono;

DateTime utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0, int us = 0) {
  return time_point_cast<system_clock::duration>(
      sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} +
      microseconds{us});
}

// The test runner pins TZ=UTC, so times without a zone read as UTC here.
TEST(DateTimeTest, ParsesIsoForms) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  const Case cases[] = {
      {"2024-03-05", utc(2024, 3, 5)},
      {"2024-03-05T10:20:30Z", utc(2024, 3, 5, 10, 20, 30)},
      {"2024-03-05 10:20:30.123456789Z", utc(2024, 3, 5, 10, 20, 30, 123456)},
      {"2024-03-05T10:20:30.5+02:00", utc(2024, 3, 5, 8, 20, 30, 500000)},
      {"2024-03-05T10:20-0130", utc(2024, 3, 5, 11, 50)},
      {"20240305T102030Z", utc(2024, 3, 5, 10, 20, 30)},
      {"2024-02-29T23:59:59", utc(2024, 2, 29, 23, 59, 59)},
      // the first and last whole seconds the clock holds
      {"1677-09-21T00:12:44Z", utc(1677, 9, 21, 0, 12, 44)},
      {"2262-04-11T23:47:16Z", utc(2262, 4, 11, 23, 47, 16)},
      {"2262-04-12T01:47:16+02:00", utc(2262, 4, 11, 23, 47, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tryParseDateTime(c.text), c.expected);
  }
}

TEST(DateTimeTest, MalformedTextGivesNone) {
  for (const char* text : {"", "agora", "2024-13-01", "2023-02-29", "2024-03-05T24:00:00",
                           "2024-03-05T10:20:30Q", "2024-03-05T", "2024-3-5",
                           // beyond what the clock holds
                           "9999-12-31T23:59:59Z", "9999-12-31", "-2024-01-02", "1024-01-02 03:02",
                           "1677-09-21T00:12:43Z", "2262-04-11T23:47:17Z", "2262-04-11T23:47:16.9Z",
                           "2262-04-11T23:47:16-00:01", "-9999-01-01T00:00:00+23:59"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(tryParseDateTime(text));
  }
}

}  // namespace
}  // namespace narvo::core
