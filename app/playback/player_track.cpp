/*
 * Builds a track from a backend's map, using the shared readers for the optional texts and
 * checking the required members itself. A malformed member throws, so the caller gets a whole
 * track or none.
 */
#include "app/playback/player_track.hpp"

#include "app/playback/player_value_reading.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableValue;
using detail::requireMap;
using detail::optionalText;

}  // namespace

PlayerTrack PlayerTrack::fromMap(const EncodableValue& value) {
  requireMap(value, "track");
  PlayerTrack track;
  track.label = optionalText(value, "label");
  track.id = optionalText(value, "id");
  track.language = optionalText(value, "language");
  // Absent, null and wrongly typed all throw here; the text itself is not checked against the
  // known types.
  const EncodableValue* type = value.find("type");
  if (!type || !type->is<std::string>()) throw InvalidPlayerValue("track type: not a text");
  track.type = type->asString();
  const EncodableValue* selected = value.find("selected");
  if (!selected || !selected->is<bool>()) throw InvalidPlayerValue("track selected: not a bool");
  track.selected = selected->asBool();
  return track;
}

}  // namespace narvo::playback
