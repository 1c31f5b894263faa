#pragma once
// Byte-wise ASCII helpers for parsers that must not depend on the locale.
#include <string_view>

namespace narvo::core {

constexpr char asciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Without the leading and trailing ASCII white space (" \t\n\r\f\v").
constexpr std::string_view asciiTrim(std::string_view text) noexcept {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace narvo::core
