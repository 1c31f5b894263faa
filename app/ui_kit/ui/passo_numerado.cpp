/*
 * Builds one step row: a fixed-size circle holding the number, then a wrapping text that takes the
 * remaining width. Geometry is scaled once here, while colours and font sizes come from the
 * stylesheet classes.
 */
#include "app/ui_kit/ui/passo_numerado.hpp"

#include <pango/pango.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/pecas_de_formulario.hpp"

namespace narvo::ui_kit {

namespace {

void rotuloQueQuebraDoPasso(Gtk::Label& l) {
  l.set_xalign(0);
  l.set_line_wrap(true);
  l.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Without this, a long text would ask for its full width; hexpand then stretches it.
  l.set_max_width_chars(1);  // as wide as the row allows, not as the text
  l.set_hexpand(true);
}

}  // namespace

PassoNumerado::PassoNumerado(const std::string& numero, const std::string& texto)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)), numero_(numero), texto_(texto) {
  get_style_context()->add_class("nv-passo-numerado");
  set_margin_top(core::scaledPx(4));
  set_margin_bottom(core::scaledPx(4));
  auto* circulo = Gtk::manage(new Gtk::Box());
  circulo->get_style_context()->add_class("circulo");
  // 22 is the stylesheet's 20 px minimum plus a 1 px border on each side; change them together.
  circulo->set_size_request(core::scaledPx(22), core::scaledPx(22));
  circulo->set_valign(Gtk::ALIGN_CENTER);
  circulo->set_halign(Gtk::ALIGN_CENTER);
  numero_.get_style_context()->add_class("numero");
  circulo->set_center_widget(numero_);
  pack_start(*circulo, Gtk::PACK_SHRINK);
  texto_.get_style_context()->add_class("texto");
  rotuloQueQuebraDoPasso(texto_);
  texto_.set_valign(Gtk::ALIGN_CENTER);
  definirAlturaDaLinha(texto_, 1.5);
  pack_start(texto_, true, true);
  show_all();
}

}  // namespace narvo::ui_kit
