#include "app/account/code_points.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace narvo::account {

std::vector<UChar32> codePoints(std::string_view text) {
  std::vector<UChar32> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    out.push_back(c < 0 ? 0xFFFD : c);
  }
  return out;
}

}  // namespace narvo::account
