#pragma once
// Text rules of the catalogue search and the category lists: the normalised search form, the
// adult test, compact names and search tokens. Texts are UTF-8; lengths in characters are code
// points. Pure functions, any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace narvo::catalogue {

// Lower case (full Unicode mapping), then foldLatinAccents: "Ação" -> "acao".
std::string normalizeSearchText(std::string_view text);
// Appends normalizeSearchText(text) to out.
void appendSearchText(std::string& out, std::string_view text);

// True when the name contains "adulto", "xxx", "adult", "adults", "+18" or "18+", ASCII case
// ignored.
bool isAdultCategoryName(std::string_view name) noexcept;

// True when some byte is above 127.
bool hasNonAscii(std::string_view text) noexcept;
// A code point that is a letter, a combining mark or a digit (\p{L}, \p{M}, \p{N}).
bool isWordCodePoint(char32_t cp) noexcept;
// A letter or a digit (\p{L}, \p{N}).
bool isLetterOrDigitCodePoint(char32_t cp) noexcept;
// Decodes the code point at text[at] (a malformed byte reads as U+FFFD, length 1).
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) noexcept;
// The code point that ends text[0, end) and its length.
char32_t decodeBefore(std::string_view text, std::size_t end, std::size_t& length) noexcept;

// Letters, marks and digits only; for a pure ASCII text a-z, A-Z and 0-9 only.
std::string compactName(std::string_view text);
void appendCompactName(std::string& out, std::string_view text);
// The maximal runs of word characters (ASCII letters and digits for a pure ASCII text), in order.
std::vector<std::string_view> tokenizeSearchText(std::string_view text);
// True when every token occurs in the compact form of normalizedText (normalizeSearchText
// already applied); no tokens match everything. The tokens come from tokenizeSearchText of a
// normalised query, so they hold word characters only and a compact text can contain them.
bool matchesSearchTokens(std::string_view normalizedText, const std::vector<std::string_view>& tokens);
// Calls fn(word) for each token of text without building a list; stops when fn returns false.
template <class F>
void forEachSearchToken(std::string_view text, F&& fn);
// The same when it is already known whether text is pure ASCII.
template <class F>
void forEachSearchTokenOf(std::string_view text, bool ascii, F&& fn);

// --- template definitions ---

namespace detail {
constexpr bool isAsciiWord(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace detail

template <class F>
void forEachSearchToken(std::string_view text, F&& fn) {
  forEachSearchTokenOf(text, !hasNonAscii(text), std::forward<F>(fn));
}

template <class F>
void forEachSearchTokenOf(std::string_view text, bool ascii, F&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 1;
    bool word = ascii ? detail::isAsciiWord(text[i]) : isWordCodePoint(decodeAt(text, i, len));
    if (!word) {
      i += len;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size()) {
      len = 1;
      word = ascii ? detail::isAsciiWord(text[i]) : isWordCodePoint(decodeAt(text, i, len));
      if (!word) break;
      i += len;
    }
    if (!fn(text.substr(start, i - start))) return;
  }
}

}  // namespace narvo::catalogue
