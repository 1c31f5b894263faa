/*
 * Paints the overlay's programme bar: a translucent rounded track with a red fill on the left, as
 * wide as the share set by definirValor.
 */
#include "app/browse/ui/barra_da_sobreposicao.hpp"

#include <algorithm>

#include "app/browse/ui/sobreposicao_ao_vivo.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::browse {

bool BarraDaSobreposicao::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  cr->set_source_rgba(1, 1, 1, 0.18);
  cr->fill();
  if (valor_ > 0) {
    // A narrow fill gets a smaller radius: 1 px wide, 0.5 instead of 1.5.
    ui_kit::caminhoArredondado(cr, 0, 0, w * valor_, h, std::min(h / 2, w * valor_ / 2));
    cr->set_source_rgb(kVermelhoAoVivo.r / 255.0, kVermelhoAoVivo.g / 255.0, kVermelhoAoVivo.b / 255.0);
    cr->fill();
  }
  return true;
}

}  // namespace narvo::browse
