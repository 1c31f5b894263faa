#pragma once
// What the player's overlays show, worked out without the toolkit: the volume icon, the info
// panel's lines and which items the bottom bar holds.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/playback/player_media_info.hpp"
#include "app/playback/player_tracks.hpp"


namespace narvo::playback {

// Material icon of the mute button.
std::string volumeIcon(double volume, bool muted);

// The tracks button shows with a subtitle track or two audio tracks.
bool hasTrackChoice(const PlayerTracks& tracks);

// The media info panel's lines, in order; each only with a value.
struct InfoPanelLabels {
  std::string video, bitrate, audio, format;
};
std::vector<std::pair<std::string, std::string>> infoPanelLines(const std::optional<PlayerMediaInfo>& info,
                                                                const InfoPanelLabels& labels);

enum class BottomBarItem {
  playPause,
  previous,
  next,
  skipBack,
  skipForward,
  volume,
  time,
  audioOutput,
  tracks,
  speed,
  aspect,
  info,
  miniPlayer,
  fullScreen,
};

struct BottomBarState {
  bool compact = false;
  bool hasPrevious = false, hasNext = false;
  bool trackChoice = false;
  bool outputChoice = false;
};
// Left to right; the gap before audio output is not an item. Compact below 640 px of row width.
std::vector<BottomBarItem> bottomBarItems(const BottomBarState& state);
inline constexpr int kCompactBarWidth = 640;

}  // namespace narvo::playback
