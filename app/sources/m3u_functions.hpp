#pragma once
// Text functions of the playlist reader that other areas share (ids, accent folding, URL
// pieces). Texts are UTF-8; indexes and lengths are in bytes. Pure functions, any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace narvo::sources {

// FNV-1a 32-bit over the bytes, top bit cleared: 0 .. 2,147,483,647. "" gives 0x011C9DC5.
constexpr std::uint32_t fnv1a31(std::string_view text) noexcept {
  std::uint32_t h = 0x811C9DC5u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h & 0x7FFFFFFFu;
}

// Latin-1 accented letters (U+00C0..U+00FF) to plain letters; every other character kept.
// Æ, Ð, ×, Ø, Þ, ß, æ, ð, ÷, ø and þ have no plain form and stay.
std::string foldLatinAccents(std::string_view text);
// Appends foldLatinAccents(lower-case of text) to out: the key form of names in ids and orders.
void appendFoldedKey(std::string& out, std::string_view text);
// Full Unicode lower-case mapping (ASCII without a copy of the rules).
std::string toLowerFull(std::string_view text);

// Unicode white space and U+FEFF removed from both ends.
std::string_view trimM3u(std::string_view text) noexcept;
// Byte length of the white-space character (or U+FEFF) starting at text[at], else 0.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t at) noexcept;
// Byte length of the white-space character that ends text, else 0.
std::size_t whiteSpaceEndingAt(std::string_view text) noexcept;

// The attributes of one line (key="value" key2=value2): keys lower-cased, values trimmed, a
// later duplicate wins. Stops at the first comma outside a value.
std::map<std::string, std::string> parseM3uAttributes(std::string_view text);
// Calls fn(rawKey, value) for every attribute in order; rawKey is not lower-cased.
template <class F>
void forEachM3uAttribute(std::string_view text, F&& fn);

// The comma that ends the attributes of an #EXTINF body (quoted values after "=" skipped), or -1.
std::ptrdiff_t findTitleComma(std::string_view text) noexcept;

// The guide address of a header's attributes ("url-tvg", "x-tvg-url", "tvg-url": the first
// non-empty piece of the first key that has one), or nullopt.
std::optional<std::string> guideUrlFromHeader(const std::map<std::string, std::string>& attributes);

// The parts of a URI reference (RFC 3986), viewing the text. Absent parts are nullopt.
struct UriParts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};
// nullopt for a text that is no URI reference (a bad scheme or port).
std::optional<UriParts> splitUri(std::string_view text) noexcept;
// True when text starts with a scheme and "://".
bool hasSchemeAndAuthority(std::string_view text) noexcept;

// A line with its own scheme ("x://") as it is; otherwise the line resolved against base
// (an absolute URI), or "" without a base or when either does not parse.
std::string resolveEntryUrl(std::string_view line, std::optional<std::string_view> base);
// The lower-cased extension of the URL's path (at most 5 characters, no "/"), or "".
std::string extensionOf(std::string_view url);
// The same for an address already split: its path.
std::string extensionOfPath(std::string_view path);
// The last non-empty segment of the URL's path, percent-decoded, or "".
std::string lastPathSegment(std::string_view url);

// Season and episode marks of a title ("S01E02", "T1E2", "1x02", "Temporada 1 Episódio 2").
struct MarcaDeEpisodio {
  int season = 0;
  int episode = 0;
  std::size_t start = 0;  // byte index where the matched text starts
};
std::optional<MarcaDeEpisodio> matchSeasonEpisode(std::string_view title) noexcept;

// --- template definitions ---

template <class F>
void forEachM3uAttribute(std::string_view text, F&& fn) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n) {
    while (i < n && isBlank(text[i])) ++i;
    if (i >= n || text[i] == ',') return;
    const std::size_t keyStart = i;
    while (i < n && text[i] != '=' && !isBlank(text[i]) && text[i] != ',') ++i;
    const std::string_view key = text.substr(keyStart, i - keyStart);
    if (i >= n || text[i] != '=') continue;  // a key without a value
    ++i;
    std::string_view value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i++];
      const std::size_t close = text.find(quote, i);
      const std::size_t end = close == std::string_view::npos ? n : close;
      value = text.substr(i, end - i);
      i = close == std::string_view::npos ? n : close + 1;
    } else {
      const std::size_t start = i;
      while (i < n && !isBlank(text[i]) && text[i] != ',') ++i;
      value = text.substr(start, i - start);
    }
    if (!key.empty()) fn(key, trimM3u(value));
  }
}

}  // namespace narvo::sources
