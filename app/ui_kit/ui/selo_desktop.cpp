/*
 * Builds a compact badge: an optional icon and a label in a row, on a background colour chosen per
 * instance. Shared looks come from style classes, the colour from a provider attached to the one
 * widget.
 */
#include "app/ui_kit/ui/selo_desktop.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

namespace {


void corDeFundoPropriaDeSeloDesktop(Gtk::Widget& w, const Cor& cor, double raio) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { background-color: " + cor.css() + "; border-radius: " + std::to_string(core::scaledPx(raio)) + "px; }");
  // One step above the kit theme's own priority, so this background and radius win over its
  // .nv-selo rule. The provider serves this context alone: children are not matched by the star.
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace

SeloDesktop::SeloDesktop(const std::string& rotulo, Cor fundo, const std::string& icone)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)) {
  addStyleClass(*this, "nv-selo");
  corDeFundoPropriaDeSeloDesktop(*this, fundo, 5);
  if (!icone.empty()) pack_start(*criarIcone(icone, 12), Gtk::PACK_SHRINK);
  auto* r = Gtk::manage(new Gtk::Label(rotulo));
  addStyleClass(*r, "rotulo");
  pack_start(*r, Gtk::PACK_SHRINK);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  show_all();
}

}  // namespace narvo::ui_kit
