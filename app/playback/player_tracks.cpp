/*
 * Sorts a backend's track list into audio and subtitles, keeping the list's order, and notes which
 * of each is selected. Every element goes through PlayerTrack::fromMap first, so one malformed map
 * throws and the whole result is lost, even if that track would have been left out.
 */
#include "app/playback/player_tracks.hpp"

#include "app/playback/player_value_reading.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableValue;

}  // namespace

PlayerTracks PlayerTracks::fromList(const EncodableValue& value) {
  if (!value.is<engine::EncodableList>()) throw InvalidPlayerValue("tracks: not a list");
  PlayerTracks tracks;
  for (const EncodableValue& element : value.asList()) {
    PlayerTrack track = PlayerTrack::fromMap(element);
    if (track.type == "audio") {
      // The first selected track with an id wins: one without an id leaves the field empty for a
      // later one. The id is copied before the move below takes the track's contents.
      if (track.selected && !tracks.selectedAudioId) tracks.selectedAudioId = track.id;
      tracks.audio.push_back(std::move(track));
    } else if (track.type == "sub") {
      if (track.selected && !tracks.selectedSubtitleId) tracks.selectedSubtitleId = track.id;
      tracks.subtitles.push_back(std::move(track));
    }
  }
  return tracks;
}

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
  const EncodableValue* type = value.find("type");
  if (!type || !type->is<std::string>()) throw InvalidPlayerValue("track type: not a text");
  track.type = type->asString();
  // A missing flag throws rather than counting as unselected.
  const EncodableValue* selected = value.find("selected");
  if (!selected || !selected->is<bool>()) throw InvalidPlayerValue("track selected: not a bool");
  track.selected = selected->asBool();
  return track;
}

}  // namespace narvo::playback
