#pragma once
// The per-account favourite, favourite-channel and watched sets and their stored forms. The
// operations on them are XtreamProvider members (xtream_provider_favorites.cpp); this header
// holds the values and the pure rules they share.
#include <optional>
#include <string>
#include <string_view>

#include "app/catalogue/key_set.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {
class AppPreferences;
}

namespace narvo::catalogue {

inline constexpr std::string_view kFavoritesPrefix = "favorites_";
inline constexpr std::string_view kFavoriteChannelsPrefix = "favorite_channels_";
inline constexpr std::string_view kWatchedPrefix = "watched_";
inline constexpr std::string_view kRecentlyWatchedPrefix = "recently_watched_";
inline constexpr std::size_t kRecentlyWatchedLimit = 20;

// The cached sets of XtreamProvider: one account per collection.
struct FavoriteCaches {
  std::optional<std::string> favoritesAccountId;
  KeySet favoriteKeysCache;
  std::optional<std::string> favoriteChannelsAccountId;
  KeySet favoriteChannelsCache;
  std::optional<std::string> watchedAccountId;
  KeySet watchedCache;
};

// A stored set: a JSON array of texts; anything else (missing, not JSON, not a list, a
// non-text element) reads as the empty set.
KeySet readKeySet(const core::AppPreferences& preferences, const std::string& key);
// The favourite key of an item: a text (or other non-map) as its text form; a map as type +
// "_" + id ("type", else "series" with "series_id", "movie" with "stream_id", else
// "unknown"; id from "series_id", "stream_id" or "id"). Throws core::FormatError for a map
// whose "type" is present but not text.
std::string favoriteKey(const engine::EncodableValue& item);
// "filme" for "movie_…", "serie" for "series_…", "canal" for "live_…", otherwise "outro".
std::string contentTypeOfKey(std::string_view key);

}  // namespace narvo::catalogue
