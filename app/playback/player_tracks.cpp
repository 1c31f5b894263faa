#include "app/playback/player_tracks.hpp"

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
      if (track.selected && !tracks.selectedAudioId) tracks.selectedAudioId = track.id;
      tracks.audio.push_back(std::move(track));
    } else if (track.type == "sub") {
      if (track.selected && !tracks.selectedSubtitleId) tracks.selectedSubtitleId = track.id;
      tracks.subtitles.push_back(std::move(track));
    }
  }
  return tracks;
}

}  // namespace narvo::playback
