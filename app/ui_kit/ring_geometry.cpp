/*
 * Works out the ring's arcs and head from plain arguments and keeps nothing between calls. The
 * tail's segments carry angles and opacities but no lengths, so the same list fits a ring of every
 * size.
 */
#include "app/ui_kit/ring_geometry.hpp"

#include <cmath>

namespace narvo::ui_kit {
namespace {
constexpr double kPi = 3.14159265358979323846;
double radianos(double graus) { return graus * kPi / 180.0; }
}  // namespace

double opacidadeDoSegmento(int k, int n, double maxima) {
  if (n <= 1) return maxima;
  // With n = 8, k = 0 gives 0, k = 4 about 0.33 of the maximum and k = 7 all of it. The early
  // return keeps n = 1 from dividing by zero.
  const double t = static_cast<double>(k) / (n - 1);
  return t * t * maxima;
}

std::vector<RingSegment> segmentosDoPasse(const RingPass& passe) {
  std::vector<RingSegment> segmentos;
  const double passo = radianos(kVarreduraDaCauda) / passe.segments;
  for (int k = 0; k < passe.segments; ++k)
    segmentos.push_back({radianos(-90) + k * passo, passo + kSobreposicaoDosSegmentos,
                         opacidadeDoSegmento(k, passe.segments, passe.maxOpacity)});
  return segmentos;
}

RingGeometry geometriaDoAnel(double lado) {
  RingGeometry g{};
  // At side 146 the unit is 1, the centre 73 and the radius 69.
  g.unit = lado / 146.0;
  g.centre = lado / 2;
  g.radius = lado / 2 - 4 * g.unit;
  const double cabeca = radianos(-90 + kVarreduraDaCauda);  // 210 degrees
  g.headX = g.centre + g.radius * std::cos(cabeca);
  g.headY = g.centre + g.radius * std::sin(cabeca);
  const double u = g.unit;
  g.head = {{{true, 8 * u, 0.33, 5 * u, 0}, {true, 3 * u, 1.0, 0, 0}, {false, 5 * u, 0.40, 0, u}}};
  return g;
}

}  // namespace narvo::ui_kit
