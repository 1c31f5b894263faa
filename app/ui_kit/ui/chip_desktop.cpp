/*
 * Builds a chip as one styled row inside the clickable area it derives from. The options are read
 * once, in the constructor; afterwards only the selected look changes, through setSelected().
 */
#include "app/ui_kit/ui/chip_desktop.hpp"

#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

ChipDesktop::ChipDesktop(ChipOptions opcoes) : linha_(Gtk::ORIENTATION_HORIZONTAL) {
  addStyleClass(linha_, "nv-chip");
  if (opcoes.selected) addStyleClass(linha_, "selecionado");
  // The gaps are margins of the optional icon and trailing text, so a chip without them keeps no
  // empty space.
  if (!opcoes.icon.empty()) {
    auto* i = criarIcone(opcoes.icon, 15);
    i->set_margin_end(core::scaledPx(6));
    linha_.pack_start(*i, Gtk::PACK_SHRINK);
  }
  auto* r = Gtk::manage(new Gtk::Label(opcoes.label));
  addStyleClass(*r, "rotulo");
  linha_.pack_start(*r, Gtk::PACK_SHRINK);
  if (!opcoes.trailingText.empty()) {
    auto* t = Gtk::manage(new Gtk::Label(opcoes.trailingText));
    addStyleClass(*t, "contagem");
    t->set_margin_start(core::scaledPx(7));
    linha_.pack_start(*t, Gtk::PACK_SHRINK);
  }
  add(linha_);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  InteractiveAreaOptions o;
  o.onTap = opcoes.onTap;
  // The accessible name is the label alone, without the trailing text.
  o.semanticLabel = opcoes.label;
  definirOpcoes(std::move(o));
  definirAnel(AnelDeFocoDesktop{16, 1, 2});
  show_all();
}

// Changes only the style class and does not call onTap, so an owner can call it from its own tap
// handler.
void ChipDesktop::setSelected(bool selecionado) {
  if (selecionado) linha_.get_style_context()->add_class("selecionado");
  else linha_.get_style_context()->remove_class("selecionado");
}

}  // namespace narvo::ui_kit
