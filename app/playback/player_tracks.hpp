#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/playback/player_track.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

// The track set of the menus; video tracks are received but not kept.
struct PlayerTracks {
  std::vector<PlayerTrack> audio;
  std::vector<PlayerTrack> subtitles;
  std::optional<std::string> selectedAudioId;     // of the first selected audio track
  std::optional<std::string> selectedSubtitleId;  // of the first selected "sub" track

  // A list of track maps; throws InvalidPlayerValue when it is no list or a map is malformed.
  static PlayerTracks fromList(const engine::EncodableValue& value);
  bool operator==(const PlayerTracks&) const = default;
};

}  // namespace narvo::playback
