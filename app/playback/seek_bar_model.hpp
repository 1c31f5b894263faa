#pragma once
// Worked out without the toolkit.
#include <optional>

#include "app/core/async/clock.hpp"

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

}  // namespace narvo::playback
