#include "app/core/platform/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace narvo::core {
namespace {

// Each length's first and last code point, and what is not a code point.
TEST(AppendUtf8, EncodesEachLengthAtItsBoundsAndReplacesWhatIsNoCodePoint) {
  const struct {
    char32_t cp;
    std::string bytes;
  } casos[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F1E7, "\xF0\x9F\x87\xA7"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : casos) {
    std::string out = "x";
    appendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_TRUE(isWellFormedUtf8(out));
  }
}

}  // namespace
}  // namespace narvo::core
