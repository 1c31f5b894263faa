/*
 * Draws a fixed key hint as a small bordered box around one label, styled once at construction.
 */
#include "app/shell/ui/chip_do_atalho_de_busca.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::shell {

namespace {
using ui_kit::paleta::textoApagado;

}  // namespace

ChipDoAtalhoDeBusca::ChipDoAtalhoDeBusca() : rotulo_("Ctrl K") {
  set_name("chip-do-atalho-de-busca");
  // Centred, the chip keeps its natural height instead of stretching to that of its row.
  set_valign(Gtk::ALIGN_CENTER);
  // The padding is 2 above and below, 6 at the sides.
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::branco(0.07).css() + "; border: " + ui_kit::cssLength(1) +
                                   " solid " + ui_kit::branco(0.10).css() + "; border-radius: " + ui_kit::cssLength(5) +
                                   "; padding: " + ui_kit::cssLength(2) + " " + ui_kit::cssLength(6) + ";");
  ui_kit::estiloDoTexto(rotulo_, textoApagado, 10.5, 600);
  pack_start(rotulo_, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace narvo::shell
