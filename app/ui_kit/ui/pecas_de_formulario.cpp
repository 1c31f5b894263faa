#include "app/ui_kit/ui/pecas_de_formulario.hpp"

#include <gtkmm/cssprovider.h>
#include <pango/pango.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {

namespace {

void rotuloQueQuebra(Gtk::Label& l) {
  l.set_xalign(0);
  l.set_line_wrap(true);
  l.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l.set_max_width_chars(1);  // as wide as the row allows, not as the text
  l.set_hexpand(true);
}
}  // namespace

void definirAlturaDaLinha(Gtk::Label& rotulo, double fator) {
  PangoAttrList* lista = pango_attr_list_new();
  pango_attr_list_insert(lista, pango_attr_line_height_new(fator));
  gtk_label_set_attributes(rotulo.gobj(), lista);
  pango_attr_list_unref(lista);
}

// ---- AvisoEmLinha

AvisoEmLinha::AvisoEmLinha(const std::string& mensagem, const std::string& icone, Cor cor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)), icone_(criarIcone(icone, 17)), mensagem_(mensagem) {
  get_style_context()->add_class("nv-aviso-em-linha");
  // The colour is the caller's; sizes come from the kit's stylesheet.
  Cor fundo = cor, borda = cor;
  fundo.alfa = cor.alfa * 0.12;
  borda.alfa = cor.alfa * 0.35;
  auto prov = Gtk::CssProvider::create();
  prov->load_from_data("* { background-color: " + fundo.css() + "; border-color: " + borda.css() +
                       "; } label.icone { color: " + cor.css() + "; }");
  get_style_context()->add_provider(prov, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  icone_->get_style_context()->add_provider(prov, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  icone_->set_valign(Gtk::ALIGN_START);
  icone_->set_margin_top(core::scaledPx(1));
  pack_start(*icone_, Gtk::PACK_SHRINK);
  mensagem_.get_style_context()->add_class("mensagem");
  rotuloQueQuebra(mensagem_);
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

// ---- LinkDeTexto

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
  set_halign(Gtk::ALIGN_START);
  rotulo_.set_xalign(0);
  add(rotulo_);
  show_all();
}

// ---- PassoNumerado

PassoNumerado::PassoNumerado(const std::string& numero, const std::string& texto)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)), numero_(numero), texto_(texto) {
  get_style_context()->add_class("nv-passo-numerado");
  set_margin_top(core::scaledPx(4));
  set_margin_bottom(core::scaledPx(4));
  auto* circulo = Gtk::manage(new Gtk::Box());
  circulo->get_style_context()->add_class("circulo");
  circulo->set_size_request(core::scaledPx(22), core::scaledPx(22));
  circulo->set_valign(Gtk::ALIGN_CENTER);
  circulo->set_halign(Gtk::ALIGN_CENTER);
  numero_.get_style_context()->add_class("numero");
  circulo->set_center_widget(numero_);
  pack_start(*circulo, Gtk::PACK_SHRINK);
  texto_.get_style_context()->add_class("texto");
  rotuloQueQuebra(texto_);
  texto_.set_valign(Gtk::ALIGN_CENTER);
  definirAlturaDaLinha(texto_, 1.5);
  pack_start(texto_, true, true);
  show_all();
}

std::string cssDePecasDeFormulario(double z) {
  auto p = [z](double l) { return cssPx(l, z); };
  auto t = [z](double l) { return cssPxDeTexto(l, z); };
  std::string css;
  css += ".nv-aviso-em-linha { padding: " + p(10) + " " + p(12) + "; border-radius: " + p(9) + "; border: " + p(1) +
         " solid; }\n";
  css += ".nv-aviso-em-linha label.mensagem { font-size: " + t(13) + "; color: " + hex(0xF5F5F7, 0.95).css() + "; }\n";
  css += ".nv-link-de-texto label { font-size: " + t(12) + "; color: " + paleta::textoSuave.css() +
         "; text-decoration-line: none; transition: color 120ms linear; }\n";
  css += ".nv-link-de-texto.hover label, .nv-link-de-texto.foco label { color: " + branco(1).css() +
         "; text-decoration-line: underline; text-decoration-color: " + branco(1).css() + "; }\n";
  css += ".nv-passo-numerado .circulo { background-color: " + branco(0.09).css() + "; border: " + p(1) + " solid " +
         branco(0.08).css() + "; border-radius: " + p(11) + "; min-width: " + p(20) + "; min-height: " + p(20) +
         "; }\n";
  css += ".nv-passo-numerado label.numero { font-size: " + t(11.5) + "; font-weight: 700; color: " +
         paleta::textoClaro.css() + "; }\n";
  css += ".nv-passo-numerado label.texto { font-size: " + t(13.5) + "; color: " + paleta::textoSuave.css() + "; }\n";
  return css;
}

}  // namespace narvo::ui_kit
