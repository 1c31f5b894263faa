#pragma once
// What the player's overlays show, worked out without the toolkit: the seek bar's fractions and
// drag, the volume icon, the info panel's lines and which items the bottom bar holds.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

// The seek bar's state between the pointer and the player. Widths are the bar's own pixels.
class SeekBarModel {
 public:
  static constexpr double kThumb = 14;
  static constexpr double kHoverLabel = 56;

  void setTimes(core::Duration position, core::Duration duration, core::Duration buffered);
  // 0..1: the drag fraction while dragging, else position ÷ duration.
  double playedFraction() const;
  double bufferedFraction() const;
  bool active() const { return hovered_ || dragging_; }
  bool dragging() const { return dragging_; }
  std::optional<double> hoverFraction() const { return hover_; }
  // Left edges, kept inside the bar.
  double thumbLeft(double width) const;
  double hoverLabelLeft(double width) const;
  // The time under the pointer: duration × hover fraction, to the nearest millisecond.
  std::optional<core::Duration> hoverTime() const;

  void enter() { hovered_ = true; }
  void move(double x, double width) { hover_ = fraction(x, width); }
  void leave() {
    hovered_ = false;
    hover_.reset();
  }
  // A tap released at x: the target, none while the duration is 0 or less.
  std::optional<core::Duration> tap(double x, double width) const;
  void dragBegin(double x, double width);
  void dragUpdate(double x, double width);
  // The one seek of a drag.
  std::optional<core::Duration> dragEnd();

 private:
  static double fraction(double x, double width);
  double durationMs() const;
  std::optional<core::Duration> at(double f) const;

  core::Duration position_{}, duration_{}, buffered_{};
  bool hovered_ = false, dragging_ = false;
  std::optional<double> hover_, drag_;
};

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
