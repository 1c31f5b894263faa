/*
 * Paints the ring from the numbers of ring_geometry: the tail passes in order, then the head over
 * them. Sharp shapes are stroked or filled in the brand colour straight on the target; blurred
 * ones are first drawn as alpha on a temporary surface, blurred there and used as a mask. Both
 * ways run the same drawing lambda, so a shape has one definition.
 */
#include "app/ui_kit/ui/anel_do_logo.hpp"

#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ring_geometry.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"

namespace narvo::ui_kit {

namespace {

void corDaMarcaDeAnelDoLogo(const Cairo::RefPtr<Cairo::Context>& cr, double alfa) {
  const Cor c = paleta::vermelhoDaMarca;
  cr->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, alfa);
}

// A blurred pass: drawn as alpha into its own surface, blurred, then used as a mask for the
// brand red.
template <class Desenho>
void comDesfoque(const Cairo::RefPtr<Cairo::Context>& cr, int ladoEmPx, double sigma, Desenho desenhar) {
  auto mascara = Cairo::ImageSurface::create(Cairo::FORMAT_A8, ladoEmPx, ladoEmPx);
  auto m = Cairo::Context::create(mascara);
  desenhar(m);
  // Cairo needs pending drawing flushed before a surface's pixels are accessed directly.
  mascara->flush();
  desfocar(mascara, sigma);
  corDaMarcaDeAnelDoLogo(cr, 1.0);
  cr->mask(mascara, 0, 0);
}

}  // namespace

void AnelDoLogo::pintar(const Cairo::RefPtr<Cairo::Context>& alvo, double ladoD, double folga) const {
  // Side 146 with folga 25 gives 196 pixels. The minimum of 1 keeps the mask from being empty at
  // side 0, and with folga 0 a blur ends at the square's edge.
  const int px = std::max(1, static_cast<int>(std::ceil(ladoD + 2 * folga)));
  RingGeometry g = geometriaDoAnel(ladoD);
  // The geometry assumes a square at the origin. Moving the centre and the head by the same amount
  // shifts the whole ring, as the arcs hold only angles.
  g.centre += folga;
  g.headX += folga;
  g.headY += folga;
  const auto& cr = alvo;
  cr->save();
  cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_BEST);
  for (const RingPass& passe : passesDoAnel) {
    const auto segmentos = segmentosDoPasse(passe);
    auto tracar = [&](const Cairo::RefPtr<Cairo::Context>& alvo, bool comCor) {
      alvo->set_line_width(passe.widthInUnits * g.unit);
      // Butt caps end each arc at its angle; longer caps would overlap the neighbour and show as
      // darker joints where the opacity is partial.
      alvo->set_line_cap(Cairo::LINE_CAP_BUTT);
      for (const RingSegment& s : segmentos) {
        if (comCor) corDaMarcaDeAnelDoLogo(alvo, s.opacity);
        else alvo->set_source_rgba(0, 0, 0, s.opacity);
        alvo->begin_new_path();
        alvo->arc(g.centre, g.centre, g.radius, s.start, s.start + s.sweep);
        alvo->stroke();
      }
    };
    if (passe.sigmaInUnits > 0)
      comDesfoque(cr, px, passe.sigmaInUnits * g.unit, [&](const Cairo::RefPtr<Cairo::Context>& m) { tracar(m, false); });
    else
      tracar(cr, true);
  }
  for (const RingHead& p : g.head) {
    auto forma = [&](const Cairo::RefPtr<Cairo::Context>& alvo) {
      // Cairo would draw a line from a current point to the start of the arc, so each shape begins
      // with an empty path.
      alvo->begin_new_path();
      alvo->arc(g.headX, g.headY, p.radius, 0, 2 * std::numbers::pi);
      if (p.filled) {
        alvo->fill();
      } else {
        alvo->set_line_width(p.width);
        alvo->stroke();
      }
    };
    if (p.sigma > 0) {
      comDesfoque(cr, px, p.sigma, [&](const Cairo::RefPtr<Cairo::Context>& m) {
        m->set_source_rgba(0, 0, 0, p.opacity);
        forma(m);
      });
    } else {
      corDaMarcaDeAnelDoLogo(cr, p.opacity);
      forma(cr);
    }
  }
  cr->restore();
}

}  // namespace narvo::ui_kit
