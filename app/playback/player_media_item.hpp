#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/playback/player_values.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

// What is opened.
struct PlayerMediaItem {
  std::string url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> poster;  // image address
  core::Duration start{};
  core::Duration end{};                          // length skipped at the end; zero = none
  std::vector<engine::EncodableMap> subtitles;   // {"url", "label", "language"[, "selected"]}

  // The setSource map in its fixed key order: "url", "mimeType", "title", "description",
  // "poster", "start" (whole ms, truncated), "end" (always 0), "subtitle".
  MapEntries toEntries() const;
  // The same as an EncodableMap (whose keys sort).
  engine::EncodableMap toMap() const;

  bool operator==(const PlayerMediaItem&) const = default;
};

}  // namespace narvo::playback
