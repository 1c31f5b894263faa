/*
 * Builds one key cap: a box with a minimum size and a style of its own, holding a centred label.
 * The size request is only a floor, so a longer key name widens the cap.
 */
#include "app/shell/ui/tecla_desktop.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::shell {

namespace {
using ui_kit::paleta::textoClaro;

}  // namespace

TeclaDesktop::TeclaDesktop(const std::string& texto) : rotulo_(texto) {
  set_name("tecla");
  set_valign(Gtk::ALIGN_CENTER);
  set_size_request(core::scaledPx(26), core::scaledPx(24));
  // The bottom width stands after the border shorthand, which would otherwise reset it.
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::hex(0x25252E).css() + "; border: " + ui_kit::cssLength(1) +
                                   " solid " + ui_kit::branco(0.18).css() + "; border-bottom-width: " + ui_kit::cssLength(2) +
                                   "; border-radius: " + ui_kit::cssLength(6) + "; padding: 0 " + ui_kit::cssLength(7) + ";");
  ui_kit::estiloDoTexto(rotulo_, textoClaro, 11.5, 700);
  rotulo_.set_halign(Gtk::ALIGN_CENTER);
  set_center_widget(rotulo_);
  get_accessible()->set_name(texto);
  show_all();
}

}  // namespace narvo::shell
