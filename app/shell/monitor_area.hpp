#pragma once
// The visible area of a display, in logical pixels. Plain logic.

namespace narvo::shell {

// The visible (work) area of one display.
struct MonitorArea {
  double x = 0, y = 0, largura = 0, altura = 0;
  double direita() const { return x + largura; }
  double base() const { return y + altura; }
};

}  // namespace narvo::shell
