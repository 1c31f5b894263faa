// Every form of expiry date that servers and this system write, read in a pinned time zone
// (three hours behind UTC all year, so local midnight is never UTC midnight) and a pinned ICU
// default locale (the long forms must not depend on it).
#include "app/catalogue/expiration_date.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/catalogue/login_reply.hpp"

namespace narvo::catalogue {
namespace {

using namespace std::chrono;
using std::nullopt;
using std::optional;

class ExpirationDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TZ");
    previousTz_ = previous ? optional<std::string>(previous) : nullopt;
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/Sao_Paulo"));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
  }
  void TearDown() override {
    if (previousTz_) setenv("TZ", previousTz_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
  }

  optional<std::string> previousTz_;
};

// Midnight in São Paulo (UTC-3) of a civil day.
DateTime localMidnight(int y, unsigned m, unsigned d) {
  return time_point_cast<system_clock::duration>(sys_days{year{y} / month{m} / day{d}} + hours{3});
}
DateTime utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
  return time_point_cast<system_clock::duration>(sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} +
                                                 seconds{s});
}

// In the hour that a clock change repeats, local time alone names two instants: the stored
// text carries its offset, and a login reply's expiry reads back as the instant it was.
TEST_F(ExpirationDateTest, AStoredExpiryKeepsItsInstantAcrossAClockChange) {
  setenv("TZ", "Europe/London", 1);
  tzset();
  const struct {
    DateTime instant;
    const char* text;
  } cases[] = {
      {utc(2026, 10, 25, 0, 30), "2026-10-25T01:30:00.000000+01:00"},  // the first 01:30
      {utc(2026, 10, 25, 1, 30), "2026-10-25T01:30:00.000000+00:00"},  // the repeated one
      {utc(2026, 3, 29, 1, 30), "2026-03-29T02:30:00.000000+01:00"},   // just after the hour skipped
      {utc(2026, 7, 1, 12) + microseconds(5), "2026-07-01T13:00:00.000005+01:00"},
      {utc(1969, 12, 31, 23, 59, 59) + milliseconds(500), "1970-01-01T00:59:59.500000+01:00"},  // BST all year
      {utc(1800, 1, 1), "1800-01-01T00:00:00.000000+00:00"},  // local mean time, -00:01:15, has no ISO offset
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expiryText(c.instant), c.text);
    EXPECT_EQ(parseExpirationDate(expiryText(c.instant)), c.instant) << c.text;
  }
  // Both 01:30s of that night, whichever one local time alone would pick.
  for (const DateTime expiry : {utc(2026, 10, 25, 0, 30), utc(2026, 10, 25, 1, 30)}) {
    const auto seconds = duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count();
    const auto validation = validationFromLoginReply(
        engine::EncodableMap{{"user_info", engine::EncodableMap{{"auth", 1}, {"exp_date", std::to_string(seconds)}}}},
        utc(2026, 1, 1));
    ASSERT_TRUE(validation && validation->expirationDate);
    EXPECT_EQ(parseExpirationDate(validation->expirationDate), expiry) << *validation->expirationDate;
  }
  // What was stored before, without an offset, still reads as local time.
  EXPECT_EQ(parseExpirationDate("2026-07-01T13:00:00.000000"), utc(2026, 7, 1, 12));
}

TEST_F(ExpirationDateTest, ReadsEveryFormOfText) {
  const struct {
    const char* in;
    optional<DateTime> out;
  } cases[] = {
      {nullptr, nullopt},
      {"", nullopt},
      {"  null ", nullopt},
      {"0", nullopt},
      {"-1700000000", nullopt},
      {"1700000000", utc(2023, 11, 14, 22, 13, 20)},      // ten digits: seconds
      {" 9999999999 ", nullopt},                          // the largest count of seconds: 2286, past the clock
      {"9214646400", utc(2262, 1, 1)},                    // seconds still within the clock
      {"10000000000", utc(1970, 4, 26, 17, 46, 40)},      // eleven digits: milliseconds
      {"1700000000000", utc(2023, 11, 14, 22, 13, 20)},   // thirteen digits: milliseconds
      {"99999999999999999", nullopt},                     // past year 9999
      {"2025-03-15", localMidnight(2025, 3, 15)},
      {"2025-03-15 10:30:00", localMidnight(2025, 3, 15) + hours{10} + minutes{30}},
      {"2025-03-15T10:30:00Z", utc(2025, 3, 15, 10, 30)},
      {"2025-02-30", nullopt},
      // a weekday, the English month, the day, the year, a time and a zone name
      {"Sat Mar 15 2025 10:00:00 GMT-0300 (Horário Padrão de Brasília)", localMidnight(2025, 3, 15)},
      {"Mon Dec 1 2025", localMidnight(2025, 12, 1)},
      {"Sat mar 15 2025", nullopt},         // the abbreviation is case-exact
      {"Sat Feb 30 2025 00:00", nullopt},   // no such day
      {"Sat Mar 15", nullopt},
      // the long Portuguese, Spanish, French, German and Italian forms
      {"15 março 2025", localMidnight(2025, 3, 15)},
      {"15 Março 2025", localMidnight(2025, 3, 15)},
      {"sábado, 15 de março de 2025", localMidnight(2025, 3, 15)},
      {"sábado, 15 de marzo de 2025", localMidnight(2025, 3, 15)},
      {"samedi 15 mars 2025", localMidnight(2025, 3, 15)},
      {"Samstag, 15. März 2025", localMidnight(2025, 3, 15)},
      {"15 März 2025", localMidnight(2025, 3, 15)},
      {"sabato 15 marzo 2025", localMidnight(2025, 3, 15)},
      {"32 março 2025", nullopt},             // strict: no rolling over into April
      {"15 março 2025 e mais", nullopt},      // the whole text must be the date
      {"March 15, 2025", nullopt},            // English long dates are not among the forms
      {"unlimited", nullopt},
  };
  for (const auto& c : cases) {
    const optional<std::string> text = c.in ? optional<std::string>(c.in) : nullopt;
    EXPECT_EQ(parseExpirationDate(text), c.out) << (c.in ? c.in : "(none)");
  }
}

TEST_F(ExpirationDateTest, ReadsNumbersAndTextsOfDecodedValues) {
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue(1700000000)), utc(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue(std::int64_t{1700000000000})), utc(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue(1700000000.0)), utc(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue("1700000000")), utc(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue(-5)), nullopt);
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue(0)), nullopt);
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue()), nullopt);
  EXPECT_EQ(parseExpirationDate(engine::EncodableValue(true)), nullopt);
}

}  // namespace
}  // namespace narvo::catalogue
