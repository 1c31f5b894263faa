#pragma once
// Cache keys and the file names they become, and the key shapes of one server account.
//
// Keys carry ids chosen by servers and by the backend, so a key is used as a file name only when
// it is made of [A-Za-z0-9._-] and holds no "..". Any other key is written with every byte
// outside [A-Za-z0-9_-] (dots included) as %XX; plain keys never contain '%', so the two forms
// cannot collide and every file name maps back to exactly one key.
#include <optional>
#include <string>
#include <string_view>

namespace narvo::core {

bool isPlainCacheKey(std::string_view key);
// "<stem>.json" is the key's file name.
std::string cacheFileStem(std::string_view key);
// The key a cache file name stands for; nullopt for names that are no cache file (temporary
// files, names without ".json", broken escapes).
std::optional<std::string> cacheKeyFromFileName(std::string_view fileName);

// The keys of one account's files (account ids are the suffix of every per-account key):
//   lists            "movies_" / "series_" / "live_" + id
//   playlist links   "m3u_urls_" + id
//   category lists   "movies_cat" / "series_cat" + at least one character + "_" + id
//   details          "xtream_vod_info_" / "xtream_series_info_" + id + "_" + item id
// Matching is on whole keys, never on patterns built from the id, so an id holding '.', '+' or
// '_' matches only itself where the shape allows.

// The account's lists, playlist links and category lists (not its details, which outlive the
// account's removal until they expire).
bool isAccountCacheKey(std::string_view key, std::string_view accountId);
// The account's category lists and details of movies and/or series.
bool isDerivedCatalogueKey(std::string_view key, std::string_view accountId, bool movies, bool series);

}  // namespace narvo::core
