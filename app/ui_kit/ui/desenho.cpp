/*
 * Turns box sizes and byte colours into Cairo paths, sources and gradients, dividing each 0-255
 * channel by 255 for Cairo's 0-1 range.
 */
#include "app/ui_kit/ui/desenho.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

void caminhoArredondado(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // A radius of 14 in a 100 x 20 box becomes 10, which gives round ends; a negative one becomes 0.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  // Without it Cairo would draw a line from the current point to the first arc.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void definirCor(const Cairo::RefPtr<Cairo::Context>& cr, const Cor& cor, double alfa) {
  cr->set_source_rgba(cor.r / 255.0, cor.g / 255.0, cor.b / 255.0, alfa);
}

void paradaDeCor(const Cairo::RefPtr<Cairo::LinearGradient>& g, double posicao, const Cor& cor) {
  g->add_color_stop_rgba(posicao, cor.r / 255.0, cor.g / 255.0, cor.b / 255.0, cor.alfa);
}

Cairo::RefPtr<Cairo::LinearGradient> gradienteDiagonal(double w, double h, const Cor& de, const Cor& ate) {
  auto g = Cairo::LinearGradient::create(0, 0, w, h);
  g->add_color_stop_rgb(0, de.r / 255.0, de.g / 255.0, de.b / 255.0);
  g->add_color_stop_rgb(1, ate.r / 255.0, ate.g / 255.0, ate.b / 255.0);
  return g;
}

}  // namespace narvo::ui_kit
