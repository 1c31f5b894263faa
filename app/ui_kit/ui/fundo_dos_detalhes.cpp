#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/blurred_image.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

FundoDosDetalhes::FundoDosDetalhes(std::optional<std::string> urlDoFundo, std::optional<std::string> urlDaCapa,
                                   double altura)
    : escolha_(escolherFundo(urlDoFundo, urlDaCapa)) {
  set_size_request(-1, core::scaledPx(altura));
  set_hexpand(true);
  ImageOptions o;
  o.url = escolha_.url;
  o.largura = escolha_.largura;
  o.ajuste = ImageFit::cover;
  o.alinhamento = ImageAlignment::topCenter;
  o.larguraPeloLayout = escolha_.larguraPeloLayout;
  o.marker.icone = "movie";
  if (escolha_.imagem == ImagemDoFundo::capa) {
    desfocada_ = Gtk::manage(new BlurredImage(std::move(o), escolha_.opacidade, escolha_.sigma));
    imagem_ = &desfocada_->image();
    add(*desfocada_);
  } else {
    imagem_ = Gtk::manage(new ImagemDoConteudo(std::move(o)));
    add(*imagem_);
  }
  gradientes_.signal_draw().connect(sigc::mem_fun(*this, &FundoDosDetalhes::desenharGradientes), false);
  add_overlay(gradientes_);
  set_overlay_pass_through(gradientes_, true);
  show_all();
}

bool FundoDosDetalhes::desenharGradientes(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = gradientes_.get_allocated_width(), h = gradientes_.get_allocated_height();
  const Cor fundo = paleta::fundoDaTela;
  auto vertical = Cairo::LinearGradient::create(0, 0, 0, h);
  paradaDeCor(vertical, 0, preto(0.40));
  paradaDeCor(vertical, 0.35, preto(0.13));
  paradaDeCor(vertical, 0.82, Cor{fundo.r, fundo.g, fundo.b, 0.80});
  paradaDeCor(vertical, 1.0, fundo);
  cr->set_source(vertical);
  cr->paint();
  auto horizontal = Cairo::LinearGradient::create(0, 0, w, 0);
  paradaDeCor(horizontal, 0, Cor{fundo.r, fundo.g, fundo.b, 0.80});
  paradaDeCor(horizontal, 0.65, Cor{fundo.r, fundo.g, fundo.b, 0});
  cr->set_source(horizontal);
  cr->paint();
  return true;
}

}  // namespace narvo::ui_kit
