#pragma once
// Byte-wise ASCII helpers for parsers that must not depend on the locale.

namespace narvo::core {

constexpr char asciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace narvo::core
