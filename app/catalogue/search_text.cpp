/*
 * Turns text into the forms the search compares: folded text, compact names without separators,
 * and tokens. Text with non-ASCII bytes is decoded and classified by ICU character types, while
 * pure ASCII takes a shorter path, byte by byte, with the same result. Tokens are views into the
 * text they were cut from, so that text must outlive them.
 */
#include "app/catalogue/search_text.hpp"

#include <unicode/uchar.h>

#include "app/sources/m3u_functions.hpp"
#include "app/core/platform/ascii.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::catalogue {

std::string normalizeSearchText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  sources::appendFoldedKey(out, text);
  return out;
}

void appendSearchText(std::string& out, std::string_view text) { sources::appendFoldedKey(out, text); }

bool isAdultCategoryName(std::string_view name) noexcept {
  // "adults?" and "adulto" both begin with "adult", so one test covers the three words.
  auto at = [&](std::size_t i, std::string_view word) {
    // Written as a sum because name.size() - word.size() would wrap around for a name shorter than
    // the word.
    if (i + word.size() > name.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (core::asciiLower(name[i + k]) != word[k]) return false;
    return true;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (at(i, "adult") || at(i, "xxx") || at(i, "+18") || at(i, "18+")) return true;
  }
  return false;
}

bool hasNonAscii(std::string_view text) noexcept {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 127) return true;
  return false;
}

bool isWordCodePoint(char32_t cp) noexcept {
  if (cp < 0x80) return detail::isAsciiWord(static_cast<char>(cp));
  const auto type = u_charType(static_cast<UChar32>(cp));
  return type >= U_UPPERCASE_LETTER && type <= U_OTHER_NUMBER;  // L*, M*, N* are 1..11
}

bool isLetterOrDigitCodePoint(char32_t cp) noexcept {
  if (cp < 0x80) return detail::isAsciiWord(static_cast<char>(cp));
  const auto type = u_charType(static_cast<UChar32>(cp));
  // Marks (types 6 to 8) lie between the letters (1 to 5) and the numbers (9 to 11), so leaving
  // them out takes two ranges.
  return (type >= U_UPPERCASE_LETTER && type <= U_OTHER_LETTER) || (type >= U_DECIMAL_DIGIT_NUMBER && type <= U_OTHER_NUMBER);
}

// at must lie inside text. length is at least 1 on return, so a caller that adds it to its
// position moves on even over malformed bytes.
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) noexcept {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) {
    length = 1;
    return c;
  }
  length = core::utf8SequenceLength(text, at);
  if (length == 0) {
    length = 1;
    return 0xFFFD;
  }
  // The mask strips the length bits of the lead byte, and each further byte adds six bits. For "ç"
  // (C3 A7) the length is 2: C3 & 1F is 3, and 3 << 6 | 27 gives E7.
  char32_t cp = c & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return cp;
}

// end must be at least 1. Steps back over at most three continuation bytes to a possible lead
// byte, then decodes forward from there.
char32_t decodeBefore(std::string_view text, std::size_t end, std::size_t& length) noexcept {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t len = 0;
  const char32_t cp = decodeAt(text, start, len);
  // The sequence has to stop exactly at end. In C3 A9 A9 the decoding from C3 covers two bytes, so
  // the last A9 is a stray and is reported alone.
  if (start + len != end) {
    length = 1;
    return 0xFFFD;
  }
  length = len;
  return cp;
}

void appendCompactName(std::string& out, std::string_view text) {
  if (!hasNonAscii(text)) {
    for (char c : text)
      if (detail::isAsciiWord(c)) out += c;
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    // A malformed byte decodes to U+FFFD, which is no word character, so it is dropped here like a
    // space.
    if (isWordCodePoint(decodeAt(text, i, len))) out.append(text.substr(i, len));
    i += len;
  }
}

std::string compactName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendCompactName(out, text);
  return out;
}

bool matchesSearchTokens(std::string_view normalizedText, const std::vector<std::string_view>& tokens) {
  if (tokens.empty()) return true;
  // With the separators gone a token can match across words: "star wars" becomes "starwars", which
  // contains "rwa". Order and overlap of the tokens do not matter.
  const std::string compact = compactName(normalizedText);
  for (std::string_view token : tokens)
    if (compact.find(token) == std::string::npos) return false;
  return true;
}

std::vector<std::string_view> tokenizeSearchText(std::string_view text) {
  std::vector<std::string_view> out;
  forEachSearchToken(text, [&out](std::string_view word) {
    out.push_back(word);
    // true asks for the next word; false would end the walk early.
    return true;
  });
  return out;
}

}  // namespace narvo::catalogue
