/*
 * Helpers for the player's panels: a translucent rounded box with a thin light outline, and
 * margins given in unscaled pixels.
 */
#include "app/playback/ui/player_panels.hpp"



#include "app/core/async/value_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::playback::detail {

void caixaEscura(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa, double borda, double raio) {
  double s = core::currentUiScale();
  cr->save();
  // The half-pixel inset puts the 1-pixel outline on whole pixels inside the box: for w = 200 the
  // path runs from x = 0.5 to 199.5.
  ui_kit::caminhoArredondado(cr, 0.5, 0.5, w - 1, h - 1, raio * s);
  cr->set_source_rgba(0, 0, 0, alfa);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, borda);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
}

void margens(Gtk::Widget& w, int v, int h) {
  w.set_margin_top(core::scaledPx(v));
  w.set_margin_bottom(core::scaledPx(v));
  w.set_margin_start(core::scaledPx(h));
  w.set_margin_end(core::scaledPx(h));
}

}  // namespace narvo::playback::detail
