// tryParseDateTime: any text gives an instant or none, without undefined behaviour (dates
// beyond the clock's range included), and a UTC instant it gives, written back as ISO 8601,
// reads back the same.
#include <cstdint>
#include <string>

#include "app/core/api/token_refresher.hpp"
#include "app/core/errors/date_time.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(narvo::fuzz::text(data, size));
  auto parsed = narvo::core::tryParseDateTime(text);
  if (parsed) {
    const std::string iso = narvo::core::utcIsoTimestamp(*parsed);
    auto again = narvo::core::tryParseDateTime(iso);
    auto micros = [](narvo::core::DateTime t) {
      return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    };
    narvo::fuzz::check(again && micros(*again) == micros(*parsed), "an instant survives its ISO form", text + " -> " + iso);
  }
  return 0;
}
