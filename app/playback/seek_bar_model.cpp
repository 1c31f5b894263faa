/*
 * Turns pointer positions into fractions of the bar, and fractions into times. setTimes brings in
 * the player's times, but while drag_ is set it replaces the played position, so new times do not
 * pull the thumb away from the pointer. Seek targets come back as results of tap and dragEnd, for
 * the caller to carry out.
 */
#include "app/playback/seek_bar_model.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace narvo::playback {

namespace {

double ms(core::Duration d) { return double(std::chrono::duration_cast<std::chrono::microseconds>(d).count()) / 1000.0; }

}  // namespace

void SeekBarModel::setTimes(core::Duration position, core::Duration duration, core::Duration buffered) {
  position_ = position;
  duration_ = duration;
  buffered_ = buffered;
}

double SeekBarModel::durationMs() const {
  double d = ms(duration_);
  // Never 0, so the divisions are defined: without a duration, position 0 gives 0 and 5000 ms is
  // clamped to 1.
  return d <= 0 ? 1.0 : d;
}

double SeekBarModel::fraction(double x, double width) {
  // Written as a negation so that a NaN width also gives 0.
  if (!(width > 0)) return 0;
  return std::clamp(x / width, 0.0, 1.0);
}

double SeekBarModel::playedFraction() const {
  if (drag_) return *drag_;
  return std::clamp(ms(position_) / durationMs(), 0.0, 1.0);
}

double SeekBarModel::bufferedFraction() const { return std::clamp(ms(buffered_) / durationMs(), 0.0, 1.0); }

double SeekBarModel::thumbLeft(double width) const {
  // Centres the thumb: at width 200, half played gives 100 - 7 = 93, and the end gives 193, held
  // to 186. The inner max keeps the clamp bounds in order on a bar narrower than the thumb.
  return std::clamp(playedFraction() * width - kThumb / 2, 0.0, std::max(0.0, width - kThumb));
}

double SeekBarModel::hoverLabelLeft(double width) const {
  return std::clamp(width * hover_.value_or(0) - kHoverLabel / 2, 0.0, std::max(0.0, width - kHoverLabel));
}

std::optional<core::Duration> SeekBarModel::at(double f) const {
  if (duration_ <= core::Duration::zero()) return std::nullopt;
  return std::chrono::milliseconds(std::llround(ms(duration_) * f));
}

std::optional<core::Duration> SeekBarModel::hoverTime() const {
  if (!hover_) return std::nullopt;
  return std::chrono::milliseconds(std::llround(durationMs() * *hover_));
}

std::optional<core::Duration> SeekBarModel::tap(double x, double width) const { return at(fraction(x, width)); }

void SeekBarModel::dragBegin(double x, double width) {
  // dragging_ waits for the first dragUpdate, yet dragEnd after a press without movement still
  // returns a target.
  drag_ = fraction(x, width);
  hover_ = drag_;
}

void SeekBarModel::dragUpdate(double x, double width) {
  dragging_ = true;
  drag_ = fraction(x, width);
  hover_ = drag_;
}

std::optional<core::Duration> SeekBarModel::dragEnd() {
  auto f = drag_;
  dragging_ = false;
  drag_.reset();
  if (!f) return std::nullopt;
  return at(*f);
}

}  // namespace narvo::playback
