#pragma once
// Games for the agenda's window and demo: "kickoff_at" texts in UTC and "/games" bodies.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/core/errors/date_time.hpp"

namespace narvo::browse::test {

// "YYYY-MM-DDTHH:MM:00Z".
inline std::string isoUtc(core::DateTime t) {
  const auto s = std::chrono::floor<std::chrono::seconds>(t);
  const auto dia = std::chrono::floor<std::chrono::days>(s);
  const std::chrono::year_month_day ymd{dia};
  const std::chrono::hh_mm_ss hms{s - dia};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02lld:%02lld:00Z", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), static_cast<long long>(hms.hours().count()),
                static_cast<long long>(hms.minutes().count()));
  return out;
}

}  // namespace narvo::browse::test
