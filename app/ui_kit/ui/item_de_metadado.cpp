/*
 * Builds a horizontal box with an optional icon and a label, each coloured through a CSS provider
 * of its own.
 */
#include "app/ui_kit/ui/item_de_metadado.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

namespace {


// A provider added to a widget's own style context styles that widget alone, not its children, so
// icon and label each need a call. The raised priority lets the colour win over rules at the plain
// application priority.
void corDoTexto(Gtk::Widget& w, const Cor& cor) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { color: " + cor.css() + "; }");
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

constexpr Cor kAmbar = hex(0xE5B84B);

}  // namespace

ItemDeMetadado::ItemDeMetadado(const std::string& texto, const std::string& icone, std::optional<Cor> cor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(5)) {
  addStyleClass(*this, "nv-item-de-metadado");
  // An empty name leaves the icon out, and with it the 5 px gap.
  if (!icone.empty()) {
    auto* i = criarIcone(icone, 15);
    corDoTexto(*i, cor.value_or(kAmbar));
    pack_start(*i, Gtk::PACK_SHRINK);
  }
  auto* l = Gtk::manage(new Gtk::Label(texto));
  addStyleClass(*l, "texto");
  corDoTexto(*l, cor.value_or(Cor{paleta::textoClaro.r, paleta::textoClaro.g, paleta::textoClaro.b, 0.92}));
  l->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*l, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace narvo::ui_kit
