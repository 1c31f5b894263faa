/*
 * Shows a channel's logo in a rounded tile, with the channel's name as its tooltip. An http or
 * https address goes to the content image widget, which gets the name for its marker; other
 * non-empty text is read as a local file. An empty path or an unreadable file leaves a TV icon in
 * its place.
 */
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"

#include <gdkmm/pixbuf.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

namespace {


// The provider is attached to this widget's own context, so the colour and radius do not reach its
// children or other tiles.
void corDeFundoPropriaDeLogoDoCanalDesktop(Gtk::Widget& w, const Cor& cor, double raio) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { background-color: " + cor.css() + "; border-radius: " + std::to_string(core::scaledPx(raio)) + "px; }");
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace

LogoDoCanalDesktop::LogoDoCanalDesktop(const std::string& nomeDoCanal, const std::string& caminhoDaImagem, int lado,
                                       int raio) {
  addStyleClass(*this, "nv-logo-do-canal");
  corDeFundoPropriaDeLogoDoCanalDesktop(*this, branco(0.06), raio);
  set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  // The picture's 0.76 and the two margins of 0.12 add up to the whole side: a side of 50 gives 38
  // + 6 + 6. Changing one means changing the others.
  int interno = core::scaledPx(lado * 0.76);
  set_tooltip_text(nomeDoCanal);
  Gtk::Widget* conteudo = nullptr;
  const bool remota = caminhoDaImagem.rfind("http://", 0) == 0 || caminhoDaImagem.rfind("https://", 0) == 0;
  if (remota) {
    ImageOptions o;
    o.url = caminhoDaImagem;
    o.largura = lado * 0.76;
    o.ajuste = ImageFit::contain;
    o.marker.titulo = nomeDoCanal;
    o.marker.icone = "live_tv";
    o.marker.mostrarIniciais = true;
    o.marker.compacta = true;
    auto* imagem = Gtk::manage(new ImagemDoConteudo(o));
    imagem->set_size_request(interno, interno);
    conteudo = imagem;
  } else if (!caminhoDaImagem.empty()) {
    // A file that fails to load leaves conteudo null, which the icon below relies on.
    try {
      auto pb = Gdk::Pixbuf::create_from_file(caminhoDaImagem, interno, interno, true);  // contained
      conteudo = Gtk::manage(new Gtk::Image(pb));
    } catch (const Glib::Error&) {
    }
  }
  if (!conteudo) conteudo = criarIcone("live_tv", lado >= 52 ? 22 : 18);
  conteudo->set_halign(Gtk::ALIGN_CENTER);
  conteudo->set_valign(Gtk::ALIGN_CENTER);
  conteudo->set_margin_start(core::scaledPx(lado * 0.12));
  conteudo->set_margin_end(core::scaledPx(lado * 0.12));
  conteudo->set_margin_top(core::scaledPx(lado * 0.12));
  conteudo->set_margin_bottom(core::scaledPx(lado * 0.12));
  set_center_widget(*conteudo);
  show_all();
}

}  // namespace narvo::ui_kit
