/*
 * Turns a general value into compact JSON text by appending to one caller-owned string, so nested
 * values need no strings of their own. encodeJson starts with an empty string and hands it to
 * appendJsonValue, which picks a branch by the held type and calls itself for list items and map
 * values. Map keys and string values share one quoting and escaping path. The functions keep no
 * state between calls. A non-finite double throws from any depth, and an appending caller is then
 * left with the text written so far.
 */
#include "app/core/catalogue/json_encoding.hpp"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/core/errors/format_error.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::core {

namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Copies unescaped text in runs: start marks the first byte not yet written, and a run is flushed
// only when an escape interrupts it or the text ends.
void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and pass for control
    // characters.
    auto c = static_cast<unsigned char>(text[i]);
    if (!needsEscape(c)) continue;
    out.append(text.data() + start, i - start);
    start = i + 1;
    out += '\\';
    switch (c) {
      case '\b': out += 'b'; break;
      case '\t': out += 't'; break;
      case '\n': out += 'n'; break;
      case '\f': out += 'f'; break;
      case '\r': out += 'r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + start, text.size() - start);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Well-formed text is escaped straight from the caller's bytes; only malformed text goes through
  // a repaired copy.
  if (simdjson::validate_utf8(text.data(), text.size())) appendEscaped(out, text);
  else appendEscaped(out, replaceMalformedUtf8(text));
  out += '"';
}

void appendJsonInt(std::string& out, std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void appendJsonDouble(std::string& out, double value) {
  if (!std::isfinite(value)) throw FormatError("JSON cannot hold a non-finite number");
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits, then laid out as ECMAScript's Number::toString does.
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::string_view s(sci, r.ptr - sci);
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  auto e = s.find('e');
  std::string digits;
  digits += s[0];
  if (e > 1) digits.append(s.substr(2, e - 2));
  // atoi accepts the explicit plus sign and leading zero that to_chars writes, as in "e+21" or
  // "e-07".
  int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  int k = static_cast<int>(digits.size());
  int n = exponent + 1;  // position of the decimal point
  if (negative) out += '-';
  // 300 has digits "3", k = 1 and n = 3, giving "300.0".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 12.5 has "125" and n = 2.
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.05 has digits "5" and n = -1, so one zero follows the point.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // 1e21 has n = 22 and becomes "1e+21"; 1e-7 has n = -6 and becomes "1e-7".
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

void appendJsonValue(std::string& out, const engine::EncodableValue& value) {
  using namespace engine;
  if (value.isNull()) {
    out += "null";
  } else if (value.is<bool>()) {
    out += value.asBool() ? "true" : "false";
  } else if (value.is<std::int64_t>()) {
    appendJsonInt(out, value.asInt());
  } else if (value.is<double>()) {
    appendJsonDouble(out, std::get<double>(value));
  } else if (value.is<std::string>()) {
    appendJsonString(out, value.asString());
  } else if (value.is<Bytes>()) {
    out += '[';
    bool first = true;
    for (auto byte : value.asBytes()) {
      if (!first) out += ',';
      first = false;
      appendJsonInt(out, byte);
    }
    out += ']';
  } else if (value.is<EncodableList>()) {
    out += '[';
    bool first = true;
    for (const auto& item : value.asList()) {
      if (!first) out += ',';
      first = false;
      appendJsonValue(out, item);
    }
    out += ']';
  } else {
    // Whatever no earlier test matched is taken to be a map, so a new value type needs its branch
    // above this one.
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.asMap()) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, key);
      out += ':';
      appendJsonValue(out, item);
    }
    out += '}';
  }
}

std::string encodeJson(const engine::EncodableValue& value) {
  std::string out;
  appendJsonValue(out, value);
  return out;
}

}  // namespace narvo::core
