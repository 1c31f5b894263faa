// jwtExpiry: any token gives an expiry or none, without undefined behaviour; the fuzz bytes are
// tried as a whole token and as the JSON payload of one. An expiry, stored as its ISO text,
// reads back as the same instant.
#include <cstdint>
#include <string>

#include "app/core/api/token_refresher.hpp"
#include "app/core/errors/date_time.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

std::string base64Url(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = buffer << 8 | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kDigits[(buffer >> bits) & 63];
    }
  }
  if (bits > 0) out += kDigits[(buffer << (6 - bits)) & 63];
  return out;
}

void checkExpiry(const std::string& token) {
  auto expiry = narvo::core::jwtExpiry(token);
  if (!expiry) return;
  auto stored = narvo::core::tryParseDateTime(narvo::core::utcIsoTimestamp(*expiry));
  narvo::fuzz::check(stored == *expiry, "an expiry survives its stored form", token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = narvo::fuzz::text(data, size);
  checkExpiry(std::string(bytes));
  checkExpiry("eyJhbGciOiJIUzI1NiJ9." + base64Url(bytes) + ".c2ln");
  return 0;
}
