/*
 * Builds an icon button from its options: a styled square box with the icon at its centre, inside
 * the interactive area that takes the tap, the tooltip and the focus ring. The options stay in b_,
 * and definirIcone later swaps the icon and its texts in place.
 */
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

namespace {


void corDoTextoPropria(Gtk::Widget& w, const Cor& cor) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { color: " + cor.css() + "; }");
  // Placed above application priority so that it wins over rules added there; it affects this
  // widget only.
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace

BotaoDeIconeDesktop::BotaoDeIconeDesktop(IconButtonOptions opcoes) : b_(std::move(opcoes)) {
  addStyleClass(caixa_, "nv-botao-icone");
  if (b_.circular) addStyleClass(caixa_, "circular");
  if (b_.overImage) addStyleClass(caixa_, "sobre-imagem");
  caixa_.set_size_request(core::scaledPx(b_.size), core::scaledPx(b_.size));
  icone_ = criarIcone(b_.icon, b_.iconSize);
  if (b_.iconColor) corDoTextoPropria(*icone_, *b_.iconColor);
  caixa_.set_center_widget(*icone_);
  add(caixa_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  InteractiveAreaOptions o;
  o.onTap = b_.onPressed;
  // Without a callback the button is disabled.
  o.enabled = bool(b_.onPressed);
  o.tooltip = b_.tooltip;
  o.semanticLabel = b_.tooltip;
  definirOpcoes(std::move(o));
  AnelDeFocoDesktop anel{8, 2, 2};
  anel.circular = b_.circular;
  definirAnel(anel);
  show_all();
}

void BotaoDeIconeDesktop::definirIcone(const std::string& nome, const std::string& tooltip) {
  mostrarIcone(*icone_, nome);
  b_.tooltip = tooltip;
  // Starts from the current options because definirOpcoes takes a full set; the tap callback and
  // the enabled state carry over.
  auto o = opcoes();
  o.tooltip = tooltip;
  o.semanticLabel = tooltip;
  definirOpcoes(std::move(o));
}

}  // namespace narvo::ui_kit
