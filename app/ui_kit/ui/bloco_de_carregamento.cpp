#include "app/ui_kit/ui/bloco_de_carregamento.hpp"

#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

namespace {

void classeDeBlocoDeCarregamento(Gtk::Widget& w, const std::string& c) { w.get_style_context()->add_class(c); }

}  // namespace

BlocoDeCarregamento::BlocoDeCarregamento() {
  classeDeBlocoDeCarregamento(*this, "nv-bloco-de-carregamento");
  set_hexpand(true);
  set_size_request(-1, core::scaledPx(96));
}

}  // namespace narvo::ui_kit
