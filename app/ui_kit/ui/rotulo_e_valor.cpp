/*
 * Composes a label and a value into one piece of Pango markup and shows it in a single wrapping
 * label.
 */
#include "app/ui_kit/ui/rotulo_e_valor.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

#include <glibmm/markup.h>
#include <gtkmm/stylecontext.h>

namespace narvo::ui_kit {

std::string marcacaoDeRotuloEValor(const std::string& rotulo, const std::string& valor) {
  // Both texts are escaped before they join the spans: a raw ampersand or less-than sign in either
  // would make the whole markup fail to parse.
  return "<span line_height=\"1.55\"><span foreground=\"#7C7C88\" weight=\"600\">" + Glib::Markup::escape_text(rotulo) +
         "</span>  <span foreground=\"#C9C9D2\">" + Glib::Markup::escape_text(valor) + "</span></span>";
}

RotuloEValor::RotuloEValor(const std::string& rotulo, const std::string& valor) {
  addStyleClass(*this, "nv-rotulo-e-valor");
  set_markup(marcacaoDeRotuloEValor(rotulo, valor));
  set_line_wrap(true);
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  set_xalign(0);
  set_halign(Gtk::ALIGN_FILL);
}

}  // namespace narvo::ui_kit
