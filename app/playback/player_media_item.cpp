/*
 * Turns a media item into the map that describes a source. toEntries fixes the order of the pairs,
 * and toMap moves those same pairs into a sorted map, so the two cannot differ in content. The
 * MIME type is worked out from the URL, and a missing text becomes a null value, not a missing
 * key.
 */
#include "app/playback/player_media_item.hpp"

#include <chrono>
#include <iterator>

#include "app/playback/player_values.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

}  // namespace

MapEntries PlayerMediaItem::toEntries() const {
  auto orNull = [](const std::optional<std::string>& text) { return text ? EncodableValue(*text) : EncodableValue(); };
  const auto mime = guessMimeType(url);
  engine::EncodableList subtitleList(subtitles.begin(), subtitles.end());
  return {
      {"url", url},
      {"mimeType", orNull(mime)},
      {"title", orNull(title)},
      {"description", orNull(description)},
      {"poster", orNull(poster)},
      {"start", static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(start).count())},
      {"end", 0},
      {"subtitle", std::move(subtitleList)},
  };
}

EncodableMap PlayerMediaItem::toMap() const {
  MapEntries entries = toEntries();
  // entries is a local list, so its values can be moved out without touching the item.
  return EncodableMap(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

}  // namespace narvo::playback
