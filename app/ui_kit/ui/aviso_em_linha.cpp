/*
 * Builds a notice row out of one colour: an icon beside a message that wraps. The constructor
 * derives a faint fill and a stronger border from that colour and applies them through a CSS
 * provider of its own. The two factories choose the icon and the colour and return a managed
 * widget, which belongs to the container it is added to.
 */
#include "app/ui_kit/ui/aviso_em_linha.hpp"

#include <gtkmm/cssprovider.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/pecas_de_formulario.hpp"

namespace narvo::ui_kit {

namespace {

void rotuloQueQuebraDoAviso(Gtk::Label& l) {
  l.set_xalign(0);
  l.set_line_wrap(true);
  l.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l.set_max_width_chars(1);  // as wide as the row allows, not as the text
  l.set_hexpand(true);
}

}  // namespace

AvisoEmLinha::AvisoEmLinha(const std::string& mensagem, const std::string& icone, Cor cor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)), icone_(criarIcone(icone, 17)), mensagem_(mensagem) {
  get_style_context()->add_class("nv-aviso-em-linha");
  // The colour is the caller's; sizes come from the kit's stylesheet.
  Cor fundo = cor, borda = cor;
  // Both are relative to the given alfa: an opaque colour gives 0.12 and 0.35, one at 0.5 gives
  // 0.06 and 0.175.
  fundo.alfa = cor.alfa * 0.12;
  borda.alfa = cor.alfa * 0.35;
  auto prov = Gtk::CssProvider::create();
  prov->load_from_data("* { background-color: " + fundo.css() + "; border-color: " + borda.css() +
                       "; } label.icone { color: " + cor.css() + "; }");
  get_style_context()->add_provider(prov, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  // A provider added to a style context reaches that widget alone, not its children, so the icon
  // needs it as well.
  icone_->get_style_context()->add_provider(prov, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  icone_->set_valign(Gtk::ALIGN_START);
  icone_->set_margin_top(core::scaledPx(1));
  pack_start(*icone_, Gtk::PACK_SHRINK);
  mensagem_.get_style_context()->add_class("mensagem");
  rotuloQueQuebraDoAviso(mensagem_);
  mensagem_.set_valign(Gtk::ALIGN_START);
  definirAlturaDaLinha(mensagem_, 1.4);
  pack_start(mensagem_, true, true);
  show_all();
}

AvisoEmLinha* AvisoEmLinha::sucesso(const std::string& mensagem) {
  return Gtk::manage(new AvisoEmLinha(mensagem, "check_circle", paleta::verdeDeSucesso));
}

AvisoEmLinha* AvisoEmLinha::erro(const std::string& mensagem) {
  return Gtk::manage(new AvisoEmLinha(mensagem, "error", paleta::vermelhoDePerigo));
}

}  // namespace narvo::ui_kit
