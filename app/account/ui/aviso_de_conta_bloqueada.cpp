/*
 * Paints a red rounded banner with an icon and a wrapped message side by side. The message text is
 * derived from the blocked-account data once, in the constructor, so a later change of that data
 * needs a new banner or a direct write through texto().
 */
#include "app/account/ui/aviso_de_conta_bloqueada.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::account {

using ui_kit::hex;

AvisoDeContaBloqueada::AvisoDeContaBloqueada(const core::BlockedAccountInfo& bloqueio)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)), texto_(core::blockedAccountMessage(bloqueio)) {
  set_name("aviso_de_bloqueio");
  // Tells GTK that the widget paints its own background, which on_draw does.
  set_app_paintable(true);
  auto* icone = ui_kit::criarIcone("block", 18);
  ui_kit::estiloDoTexto(*icone, hex(0xFFFFFF));
  icone->set_valign(Gtk::ALIGN_START);
  icone->set_margin_start(core::scaledPx(14));
  icone->set_margin_top(core::scaledPx(12));
  pack_start(*icone, Gtk::PACK_SHRINK);
  texto_.set_xalign(0);
  texto_.set_line_wrap(true);
  // With wrapping on, one character as the maximum keeps a long message from requesting a wide
  // line; the expanding pack below gives the label its real width.
  texto_.set_max_width_chars(1);
  texto_.set_margin_top(core::scaledPx(12));
  texto_.set_margin_bottom(core::scaledPx(12));
  texto_.set_margin_end(core::scaledPx(14));
  ui_kit::estiloDoTexto(texto_, hex(0xFFFFFF), 13);
  pack_start(texto_, true, true);
  show_all();
}

bool AvisoDeContaBloqueada::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ui_kit::caminhoArredondado(cr, 0, 0, get_allocated_width(), get_allocated_height(), core::scaled(8));
  ui_kit::definirCor(cr, hex(0xB3261E), 1);
  cr->fill();
  // The base draws the children, so it must run after the fill or the red would cover the icon and
  // the text.
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::account
