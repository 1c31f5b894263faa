/*
 * Turns a text and a click handler into an inline link on top of the interactive area, which gets
 * the same text as its semantic label.
 */
#include "app/ui_kit/ui/link_de_texto.hpp"

namespace narvo::ui_kit {

namespace {

InteractiveAreaOptions opcoesDoLink(const std::string& texto, std::function<void()> aoClicar) {
  InteractiveAreaOptions o;
  o.onTap = std::move(aoClicar);
  o.enabled = true;
  o.semanticLabel = texto;
  return o;
}

}  // namespace

LinkDeTexto::LinkDeTexto(const std::string& texto, std::function<void()> aoClicar)
    : AreaInterativaDesktop(opcoesDoLink(texto, std::move(aoClicar))), rotulo_(texto) {
  get_style_context()->add_class("nv-link-de-texto");
  // Start alignment keeps the clickable area as wide as the text, not the whole column.
  set_halign(Gtk::ALIGN_START);
  rotulo_.set_xalign(0);
  add(rotulo_);
  show_all();
}

}  // namespace narvo::ui_kit
