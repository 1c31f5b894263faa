/*
 * Shows a position as text in a styled box that aligns itself to the start and bottom of its
 * allocated space.
 */
#include "app/ui_kit/ui/numero_da_posicao.hpp"

#include <gtkmm/stylecontext.h>

namespace narvo::ui_kit {

NumeroDaPosicao::NumeroDaPosicao(int posicao) : rotulo_(std::to_string(posicao)) {
  get_style_context()->add_class("nv-numero-da-posicao");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_END);
  rotulo_.set_xalign(0);
  pack_start(rotulo_, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace narvo::ui_kit
