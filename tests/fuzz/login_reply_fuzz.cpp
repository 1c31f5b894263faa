// The login reply and the expiry reading: any bytes as a JSON reply, and as the "exp_date" of
// one, read without undefined behaviour, in a zone with clock changes. Properties: an expiry
// that reads, stored as this system stores it, reads back as the same instant (the repeated
// hour included); the new-account check stores exactly the reply's instant and flags it when
// it lies before now; only a map is a reply.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/login_reply.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using narvo::core::DateTime;
using narvo::engine::EncodableMap;
using narvo::engine::EncodableValue;

std::int64_t micros(DateTime t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

const DateTime kNow = DateTime(std::chrono::seconds(1780315200));  // 2026-06-01T12:00Z

void checkReply(const EncodableValue& reply, const std::string& input) {
  using namespace narvo::catalogue;
  const auto validation = validationFromLoginReply(reply, kNow);
  narvo::fuzz::check(!validation || reply.is<EncodableMap>(), "only a map is a reply", input);
  (void)accountStatusProblem(reply, kNow);
  if (!validation || !validation->expirationDate) return;
  const EncodableValue* info = reply.find("user_info");
  const auto expected = info ? loginReplyExpiry(*info) : std::nullopt;
  const auto stored = parseExpirationDate(*validation->expirationDate);
  narvo::fuzz::check(expected && stored && micros(*stored) == micros(*expected), "the stored expiry is the reply's instant",
                     input + " -> " + *validation->expirationDate);
  narvo::fuzz::check(!(*expected < kNow) || validation->isExpired, "a past expiry is flagged", input);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Europe/London", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::catalogue;
  const std::string text(narvo::fuzz::text(data, size));
  if (const auto expiry = parseExpirationDate(text)) {
    const std::string stored = expiryText(*expiry);
    const auto again = parseExpirationDate(stored);
    narvo::fuzz::check(again && micros(*again) == micros(*expiry), "an expiry survives its stored form", text + " -> " + stored);
  }
  // The text as the expiry of an otherwise good reply.
  checkReply(EncodableMap{{"user_info", EncodableMap{{"auth", 1}, {"status", "Active"}, {"exp_date", text}}}}, text);
  // The bytes as a whole reply; a reply that is no JSON is refused before these rules.
  try {
    checkReply(narvo::core::parseJsonValue(text), text);
  } catch (const narvo::core::FormatError&) {
  }
  return 0;
}
