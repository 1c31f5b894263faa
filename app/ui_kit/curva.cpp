#include "app/ui_kit/curva.hpp"

namespace narvo::ui_kit {

namespace {
double bezier(double a, double b, double t) {
  // Component of a cubic with end points 0 and 1 and control points a, b.
  double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}
}  // namespace

double Curva::transformar(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  double lo = 0, hi = 1, mid = t;
  for (int i = 0; i < 40; ++i) {
    mid = (lo + hi) / 2;
    if (bezier(x1, x2, mid) < t) lo = mid;
    else hi = mid;
  }
  return bezier(y1, y2, mid);
}

}  // namespace narvo::ui_kit
