#pragma once

namespace narvo::ui_kit {

// A cubic Bezier easing curve from (0,0) to (1,1) through (x1,y1), (x2,y2).
struct Curva {
  double x1, y1, x2, y2;
  double transformar(double t) const;
};

}  // namespace narvo::ui_kit
