/*
 * Holds two drawing helpers for the player's overlays: one turns a label into an icon, the other
 * paints a bar's fading background.
 */
#include "app/playback/ui/player_overlays.hpp"


#include "app/core/async/value_notifier.hpp"
#include "app/ui_kit/ui/botoes.hpp"

namespace narvo::playback {

void styleIcon(Gtk::Label& label, const std::string& icon, int size) {
  ui_kit::mostrarIcone(label, icon);
  auto ctx = label.get_style_context();
  ctx->add_class("icone");
  // The size selects a style class, so 20 gives "icone-20".
  ctx->add_class("icone-" + std::to_string(size));
  label.set_valign(Gtk::ALIGN_CENTER);
  label.set_halign(Gtk::ALIGN_CENTER);
}

void pintarGradienteDaBarra(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, bool deBaixo, double borda,
                            double meio) {
  // The gradient line starts at the dark edge, so the same stops serve both bars: with deBaixo and
  // h = 80 it runs from y = 80 up to y = 0.
  auto g = deBaixo ? Cairo::LinearGradient::create(0, h, 0, 0) : Cairo::LinearGradient::create(0, 0, 0, h);
  g->add_color_stop_rgba(0, 0, 0, 0, borda);
  g->add_color_stop_rgba(0.5, 0, 0, 0, meio);
  g->add_color_stop_rgba(1, 0, 0, 0, 0);
  cr->save();
  cr->rectangle(0, 0, w, h);
  cr->set_source(g);
  cr->fill();
  cr->restore();
}

}  // namespace narvo::playback
