#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/encodable_value.hpp"

namespace narvo::playback {

struct PlayerTrack {
  std::optional<std::string> label;
  std::optional<std::string> id;
  std::string type;  // "video", "audio" or "sub"
  bool selected = false;
  // The track's language code when its label is that code (the track has no title of its own).
  std::optional<std::string> language;

  // {"label", "id", "type", "selected", "language"}: label, id and language texts or absent,
  // type a text, selected a bool; throws InvalidPlayerValue otherwise.
  static PlayerTrack fromMap(const engine::EncodableValue& value);
  bool operator==(const PlayerTrack&) const = default;
};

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
