#pragma once
// Strict UTF-8 checks: no overlong forms, no surrogates, nothing past U+10FFFF; and the one
// encoder of a code point. Header-only (ICU's macros need no library) so that any library can use
// it without linking one more. Pure functions, any thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

namespace narvo::core {

// Length (1 to 4) of the well-formed UTF-8 sequence starting at text[at], or 0 when the byte
// there does not start one. `at` must be inside `text`.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t at) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t available = text.size() - at;
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t length;
  std::uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) length = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) length = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) length = 4, min = 0x10000;
  else return 0;  // a continuation byte first, or a lead byte that only starts overlong forms
  if (available < length) return 0;
  std::uint32_t cp = c & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// The length of the run of ASCII bytes starting at text[at], eight bytes at a time: most of what
// is checked (lists, addresses, titles) is ASCII between the odd accented letter.
inline std::size_t asciiRunLength(std::string_view text, std::size_t at) noexcept {
  std::size_t i = at;
  for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i - at;
}

// Appends the UTF-8 form of `cp`; a surrogate or a value past U+10FFFF appends U+FFFD.
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp > 0x10FFFF || U_IS_SURROGATE(cp)) cp = 0xFFFD;
  std::size_t at = out.size();
  out.resize(at + U8_LENGTH(cp));
  U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(out.data()), at, cp);
}

// True when the whole of `text` is well-formed UTF-8.
inline bool isWellFormedUtf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    i += asciiRunLength(text, i);
    if (i >= text.size()) break;
    const std::size_t n = utf8SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// `text` with every byte that does not start a well-formed sequence replaced by U+FFFD, one
// replacement per byte.
inline std::string replaceMalformedUtf8(std::string_view text) {
  std::size_t i = 0;
  for (std::size_t n; i < text.size() && (n = utf8SequenceLength(text, i)) != 0;) i += n;
  if (i == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  out.append(text.substr(0, i));
  while (i < text.size()) {
    const std::size_t n = utf8SequenceLength(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace narvo::core
