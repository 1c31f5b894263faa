#pragma once
#include <optional>
#include <string>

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

}  // namespace narvo::playback
