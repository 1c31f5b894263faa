#pragma once
#include <cairomm/context.h>

namespace narvo::ui_kit {

// Paints the ring (ring_geometry.hpp) of a lado x lado square placed at (folga, folga) of
// `cr`, in the target's pixels (lado is what the target's device sees, so blur radii follow
// it). The glow reaches past the square: `folga` around it keeps that. Has no state: one
// instance serves every logo, and a new one never asks for a repaint.
class AnelDoLogo {
 public:
  // How far the glow reaches outside the square, as a share of its side.
  static constexpr double kAlcanceDoBrilho = 0.17;
  void pintar(const Cairo::RefPtr<Cairo::Context>& cr, double lado, double folga = 0) const;
  bool precisaRepintar(const AnelDoLogo& /*anterior*/) const { return false; }
};
using PintorDoAnel = AnelDoLogo;

}  // namespace narvo::ui_kit
