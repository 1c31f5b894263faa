/*
 * Draws a circle that crossfades between a thin ring and a filled disc with a check mark. A change
 * of state moves progresso_ towards 0 or 1, at once or frame by frame, and drawing depends on that
 * number alone, so both layers show while a fade runs.
 */
#include "app/account/ui/circulo_da_regra.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::account {

using ui_kit::Cor;
using ui_kit::hex;

namespace {
constexpr Cor kVerdeDaRegra = hex(0x34C759);
constexpr gint64 kDuracaoDoCirculoUs = 120000;
}  // namespace

CirculoDaRegra::CirculoDaRegra() { set_size_request(core::scaledPx(16), core::scaledPx(16)); }

void CirculoDaRegra::definirCumprida(bool cumprida, bool animar) {
  if (cumprida == cumprida_) return;
  cumprida_ = cumprida;
  if (!animar) {
    // Stops a running fade first; its next tick would otherwise overwrite the value set here.
    tique_.stop();
    progresso_ = cumprida ? 1.0 : 0.0;
    queue_draw();
    return;
  }
  // The fade starts from what is on screen, so a reversal does not jump. Turning back at 0.4 gives
  // de_ 0.4 and alvo 0; after 60 ms t is 0.5 and progresso_ is 0.2.
  de_ = progresso_;
  double alvo = cumprida ? 1.0 : 0.0;
  tique_.start([this, alvo](gint64 decorrido) {
    // The cap at 1 makes a late frame land exactly on the target.
    double t = std::min(1.0, double(decorrido) / kDuracaoDoCirculoUs);
    progresso_ = de_ + (alvo - de_) * t;
    queue_draw();
    return t < 1.0;
  });
}

bool CirculoDaRegra::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double lado = std::min(get_allocated_width(), get_allocated_height());
  // The 0.7 is half the ring's 1.4 stroke, which keeps its outer edge inside the square.
  double c = lado / 2, raio = lado / 2 - core::scaled(0.7);
  // Not met: a 1.4 px ring of white at 18 %.
  if (progresso_ < 1) {
    cr->arc(c, c, raio, 0, 2 * M_PI);
    ui_kit::definirCor(cr, hex(0xFFFFFF), 0.18 * (1 - progresso_));
    cr->set_line_width(core::scaled(1.4));
    cr->stroke();
  }
  if (progresso_ > 0) {
    cr->arc(c, c, lado / 2, 0, 2 * M_PI);
    ui_kit::definirCor(cr, kVerdeDaRegra, progresso_);
    cr->fill();
    // The dark check mark, about 11 px wide.
    double m = core::scaled(11) / 11.0;
    cr->move_to(c - 4.2 * m, c + 0.2 * m);
    cr->line_to(c - 1.3 * m, c + 3.0 * m);
    cr->line_to(c + 4.4 * m, c - 3.0 * m);
    ui_kit::definirCor(cr, hex(0x0B0B0D), progresso_);
    cr->set_line_width(core::scaled(1.8));
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  }
  return true;
}

}  // namespace narvo::account
