#pragma once
// The visible area of a display, in logical pixels. Plain logic.

namespace narvo::shell {

// The visible (work) area of one display.
struct MonitorArea {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
};

}  // namespace narvo::shell
