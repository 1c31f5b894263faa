#include "app/ui_kit/ui/desenho.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

void caminhoArredondado(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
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

}  // namespace narvo::ui_kit
