/*
 * Turns cache keys into file names and back, and tells which keys belong to an account. A plain
 * key is its own stem; other keys are escaped byte by byte, and the reverse step accepts a name
 * only if encoding its result gives the same name again. The account tests compare prefix, id and
 * separator by position, with lengths checked first so that no index leaves the key.
 */
#include "app/core/cache/cache_keys.hpp"

namespace narvo::core {

namespace {

bool isSafeByte(char c, bool allowDot) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         (allowDot && c == '.');
}

// Escapes are written upper-case only, so a name has one spelling.
int upperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// prefix + at least one character + "_" + id, the whole key.
bool isCategoryKey(std::string_view key, std::string_view prefix, std::string_view id) {
  std::size_t tail = id.size() + 1;
  // With prefix "movies_cat" and id "7" the shortest match has 13 characters, such as
  // "movies_cat5_7"; "movies_cat_7" has 12 and is refused.
  if (key.size() < prefix.size() + 1 + tail) return false;
  return key.starts_with(prefix) && key.ends_with(id) && key[key.size() - tail] == '_';
}

// prefix + id + "_" + at least one character.
bool isDetailKey(std::string_view key, std::string_view prefix, std::string_view id) {
  std::size_t head = prefix.size() + id.size();
  // The length test comes first and keeps key[head] in range.
  return key.size() > head + 1 && key.starts_with(prefix) && key.substr(prefix.size(), id.size()) == id &&
         key[head] == '_';
}

}  // namespace

bool isPlainCacheKey(std::string_view key) {
  if (key.empty() || key.find("..") != std::string_view::npos) return false;
  for (char c : key)
    if (!isSafeByte(c, true)) return false;
  return true;
}

std::string cacheFileStem(std::string_view key) {
  if (isPlainCacheKey(key)) return std::string(key);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(key.size() * 3);
  for (char c : key) {
    if (isSafeByte(c, false)) {
      out += c;
    } else {
      // Unsigned, so that a byte above 0x7F gives table positions 0 to 15: 0xE9 becomes %E9.
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::optional<std::string> cacheKeyFromFileName(std::string_view name) {
  if (!name.ends_with(".json")) return std::nullopt;
  name.remove_suffix(5);
  if (name.find('%') == std::string_view::npos) {
    // The empty name passes, since the empty key has an empty stem.
    if (!name.empty() && !isPlainCacheKey(name)) return std::nullopt;
    return std::string(name);
  }
  std::string key;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      if (!isSafeByte(name[i], false)) return std::nullopt;
      key += name[i];
      continue;
    }
    if (i + 2 >= name.size()) return std::nullopt;
    int hi = upperHexValue(name[i + 1]), lo = upperHexValue(name[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key += static_cast<char>(hi << 4 | lo);
    i += 2;
  }
  // For example "%41" decodes to "A", whose stem is "A", so the name is refused.
  if (cacheFileStem(key) != name) return std::nullopt;  // not the spelling this code writes
  return key;
}

bool isAccountCacheKey(std::string_view key, std::string_view id) {
  for (std::string_view prefix : {"movies_", "series_", "live_", "m3u_urls_"}) {
    // The exact length keeps prefix and id from overlapping or leaving characters between them.
    if (key.size() == prefix.size() + id.size() && key.starts_with(prefix) && key.ends_with(id)) return true;
  }
  return isCategoryKey(key, "movies_cat", id) || isCategoryKey(key, "series_cat", id);
}

bool isDerivedCatalogueKey(std::string_view key, std::string_view id, bool movies, bool series) {
  if (series && (isCategoryKey(key, "series_cat", id) || isDetailKey(key, "xtream_series_info_", id))) return true;
  if (movies && (isCategoryKey(key, "movies_cat", id) || isDetailKey(key, "xtream_vod_info_", id))) return true;
  return false;
}

}  // namespace narvo::core
