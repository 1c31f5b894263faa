/*
 * Puts a heading over wrapping text in a vertical scroller that grows with its content up to a
 * cap. The right height depends on the width, so each allocation measures the content and, when
 * the result differs, sets a new minimum height from an idle callback. That brings on another
 * layout pass, and the cycle ends once the measured height equals the one already set.
 */
#include "app/frame/ui/caixa_de_notas.hpp"

#include <glibmm/main.h>
#include <glibmm/ustring.h>

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

using ui_kit::paleta::textoSuave;

void textoQueQuebra(Gtk::Label& rotulo) {
  rotulo.set_xalign(0);
  rotulo.set_line_wrap(true);
  // Breaks inside a word when it is longer than the line, so one long word cannot force the box
  // wider.
  rotulo.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A tiny natural width makes the label take its width from the container instead of asking for
  // one long line.
  rotulo.set_max_width_chars(1);
}

CaixaDeNotas::CaixaDeNotas(const std::string& rotulo, const std::string& notas) : dentro_(Gtk::ORIENTATION_VERTICAL) {
  set_name("caixa-de-notas");
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::hex(0x25252E).css() + "; border: " +
                                   std::to_string(core::scaledPx(1)) + "px solid " + ui_kit::branco(0.08).css() +
                                   "; border-radius: " + std::to_string(core::scaledPx(12)) + "px;");
  rolagem_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  rolagem_.set_min_content_height(core::scaledPx(40));
  rolagem_.set_max_content_height(core::scaledPx(190));
  dentro_.set_margin_left(core::scaledPx(16));
  dentro_.set_margin_top(core::scaledPx(14));
  dentro_.set_margin_right(core::scaledPx(8));
  dentro_.set_margin_bottom(core::scaledPx(14));
  rotulo_.set_xalign(0);
  ui_kit::estiloDoTexto(rotulo_, textoSuave, 12, 600);
  notas_.set_margin_top(core::scaledPx(8));
  textoQueQuebra(notas_);
  notas_.set_selectable(false);
  ui_kit::estiloDoTexto(notas_, textoSuave, 13.5);
  dentro_.pack_start(rotulo_, Gtk::PACK_SHRINK);
  dentro_.pack_start(notas_, Gtk::PACK_SHRINK);
  rolagem_.add(dentro_);
  pack_start(rolagem_, true, true);
  definir(rotulo, notas);
}

void CaixaDeNotas::on_size_allocate(Gtk::Allocation& alocacao) {
  Gtk::Box::on_size_allocate(alocacao);
  // A scrolled window asks its content's height without the width; the notes' height at the
  // width they really get decides the box's (at most 190 px, then they scroll).
  int minimo = 0, natural = 0;
  dentro_.get_preferred_height_for_width(std::max(1, alocacao.get_width()), minimo, natural);
  // The cap is the scroller's maximum content height, which the minimum must not exceed. At scale
  // 1, a natural height of 120 gives 120 and 400 gives 190.
  const int altura = std::min(natural, core::scaledPx(190));
  if (altura > 0 && altura != rolagem_.get_min_content_height()) {
    // Deferred because a size request should not change inside the layout pass; track_obj drops
    // the callback if the box is destroyed first.
    Glib::signal_idle().connect_once(
        sigc::track_obj([this, altura] { rolagem_.set_min_content_height(altura); }, *this), ui_kit::kAfterEventPriority);
  }
}

void CaixaDeNotas::definir(const std::string& rotulo, const std::string& notas) {
  // Glib::ustring maps case by Unicode character, so accented letters are raised too.
  rotulo_.set_text(Glib::ustring(rotulo).uppercase());
  notas_.set_text(notas);
}

}  // namespace narvo::frame
