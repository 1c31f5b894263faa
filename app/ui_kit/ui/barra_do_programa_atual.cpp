/*
 * Paints a rounded track and, over it, a bar as wide as the fraction worked out in the
 * constructor. Drawing changes no state, so a redraw gives the same bar.
 */
#include "app/ui_kit/ui/barra_do_programa_atual.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

BarraDoProgramaAtual::BarraDoProgramaAtual(const HorarioDoPrograma& programa, std::chrono::system_clock::time_point agora)
    : valor_(valorDoProgramaAtual(programa, agora)) {
  set_size_request(-1, core::scaledPx(3));
  set_hexpand(true);
  set_valign(Gtk::ALIGN_CENTER);
}

bool BarraDoProgramaAtual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double raio = core::scaled(2);
  caminhoArredondado(cr, 0, 0, w, h, raio);
  // Keeps the path for the track's fill and holds the bar inside the track's rounded ends.
  cr->clip_preserve();
  cr->set_source_rgba(1, 1, 1, 0.12);
  cr->fill();
  if (valor_ > 0) {
    caminhoArredondado(cr, 0, 0, w * valor_, h, raio);
    definirCor(cr, paleta::vermelhoDaMarca, 1);
    cr->fill();
  }
  return true;
}

}  // namespace narvo::ui_kit
