/*
 * Encodes account credentials into a query string and decodes such components again. With
 * plusIsSpace set, the decoder reverses the encoder; without it, a literal "+" survives.
 */
#include "app/sources/server_urls.hpp"

#include <cctype>

namespace narvo::sources {

namespace {

std::string formEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Works byte by byte on unsigned values, which keeps both hex indexes within 0 to 15: "é" in
  // UTF-8 becomes "%C3%A9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decodeQueryComponent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must exist and be valid before either is used, so a trailing "%4" is copied as
    // it is. Decoded bytes aren't examined again: "%2B" stays "+", and "%2541" gives "%41".
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string credentialsQuery(std::string_view username, std::string_view password) {
  return "username=" + formEncode(username) + "&password=" + formEncode(password);
}

std::string xtreamApiBase(std::string_view storedUrl) { return std::string(storedUrl); }

}  // namespace narvo::sources
