#pragma once
// What the logo's ring paints, as numbers: the painter (ui/logo_animado.hpp) only turns these
// into Cairo strokes. Angles are radians, clockwise from 3 o'clock (screen coordinates), lengths
// are pixels of the square the ring is painted on.
#include <array>
#include <vector>

namespace narvo::ui_kit {

// One of the three tail passes, in units of the square (u = side / 146).
struct RingPass {
  int segments;
  double widthInUnits;
  double sigmaInUnits;  // 0: no blur
  double maxOpacity;
};
inline constexpr std::array<RingPass, 3> passesDoAnel{{
    {8, 14, 7, 0.22},   // glow
    {10, 6, 3.5, 0.6},  // body
    {20, 2.5, 0, 1.0},  // core
}};

// One arc of a pass.
struct RingSegment {
  double start;
  double sweep;
  double opacity;
};

// The head's three shapes, painted in this order after the passes.
struct RingHead {
  bool filled;  // a filled disc, else a stroked circle
  double radius;
  double opacity;
  double sigma;    // 0: no blur
  double width;    // stroke width of a circle
};

struct RingGeometry {
  double unit;    // u
  double centre;  // the square's centre on both axes
  double radius;  // R = side / 2 - 4u
  double headX, headY;
  std::array<RingHead, 3> head;
};

inline constexpr double kVarreduraDaCauda = 300.0;  // degrees, starting at 12 o'clock
inline constexpr double kSobreposicaoDosSegmentos = 0.008;  // rad; hides the joints

// Opacity of segment k of n: (k / (n - 1))^2 x M; a single segment gets M.
double opacidadeDoSegmento(int k, int n, double maxima);
std::vector<RingSegment> segmentosDoPasse(const RingPass& passe);
RingGeometry geometriaDoAnel(double lado);

}  // namespace narvo::ui_kit
