/*
 * Stateless text helpers: trimming, blank and control checks, lower-casing, number parsing and
 * turning decoded values into text. Trimming and the blank check both rest on spaceAt, which
 * recognises one white space at either end of a view, so the two agree on what a blank is.
 * trimText returns a view into the caller's buffer, which must outlive the result; the functions
 * that return text otherwise build new strings.
 */
#include "app/catalogue/text_rules.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace narvo::catalogue {

namespace {

// UTF-8 forms of the Unicode white space outside ASCII.
constexpr std::array<std::string_view, 17> kUnicodeSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
};
constexpr std::array<std::string_view, 3> kMoreSpaces = {"\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white space that starts (front) or ends (!front) text, 0 when none.
std::size_t spaceAt(std::string_view text, bool front) {
  if (text.empty()) return 0;
  if (isAsciiSpace(front ? text.front() : text.back())) return 1;
  auto matches = [&](std::string_view space) {
    return front ? text.starts_with(space) : text.ends_with(space);
  };
  // Whole UTF-8 sequences are compared, so the size returned here is 2 or 3 and cutting that many
  // bytes removes a full character.
  for (auto space : kUnicodeSpaces)
    if (matches(space)) return space.size();
  for (auto space : kMoreSpaces)
    if (matches(space)) return space.size();
  return 0;
}

}  // namespace

std::string_view trimText(std::string_view text) {
  while (std::size_t n = spaceAt(text, true)) text.remove_prefix(n);
  while (std::size_t n = spaceAt(text, false)) text.remove_suffix(n);
  return text;
}

bool hasBlankOrControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F, which the mask E0 reduces to 80. A no-break
    // space (C2 A0) gives A0 instead and is caught by spaceAt below.
    if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) return true;  // C1
    if (spaceAt(text.substr(i), true)) return true;
  }
  return false;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above ASCII become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string unicodeLower(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language: "I" becomes "i", where
  // Turkish rules would give a dotless one.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

bool containsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  // from_chars accepts a leading minus but no plus, so the plus is dropped first.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "12a" parses as 12 but stops at the "a". A value beyond
  // int64 sets error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts as 1.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::optional<std::string> decodedValueText(const engine::EncodableValue& value) {
  if (value.isNull()) return std::nullopt;
  if (value.is<std::string>()) return value.asString();
  if (value.is<std::int64_t>()) return std::to_string(value.asInt());
  if (value.is<bool>()) return value.asBool() ? "true" : "false";
  if (value.is<double>()) {
    const double number = value.asDouble();
    // The bound lies just under 2^53, where doubles still hold every integer exactly, and keeps
    // the cast within int64. So 5.0 gives "5", while 2.5, NaN and 1e300 go on to the debug form.
    if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 9.0e15)
      return std::to_string(static_cast<std::int64_t>(number));
  }
  return engine::toDebugString(value);
}

}  // namespace narvo::catalogue
