/*
 * Builds the picture area of a details page: one image as the overlay's base child and two
 * gradients drawn over it. The constructor filters both addresses and makes a choice, mostrar
 * turns that choice into a widget, and a backdrop that fails to load comes back through usarACapa,
 * which chooses again without it and calls mostrar once more. The gradients stay in place across
 * that swap.
 */
#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"

#include <sigc++/adaptors/track_obj.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/images/regras_de_imagem.hpp"
#include "app/ui_kit/ui/blurred_image.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

namespace {
// An address that cannot be loaded is no picture: the next choice is taken.
std::optional<std::string> utilizavel(std::optional<std::string> url) {
  if (url && !enderecoDeImagemUtilizavel(*url)) url.reset();
  return url;
}
}  // namespace

// urlDaCapa_ is declared before escolha_, so the poster's address is already filtered when the
// choice reads it.
FundoDosDetalhes::FundoDosDetalhes(std::optional<std::string> urlDoFundo, std::optional<std::string> urlDaCapa,
                                   double altura)
    : urlDaCapa_(utilizavel(std::move(urlDaCapa))), escolha_(escolherFundo(utilizavel(std::move(urlDoFundo)), urlDaCapa_)) {
  set_size_request(-1, core::scaledPx(altura));
  set_hexpand(true);
  mostrar();
  gradientes_.signal_draw().connect(sigc::mem_fun(*this, &FundoDosDetalhes::desenharGradientes), false);
  add_overlay(gradientes_);
  // Pointer events go through the gradients to whatever lies below them.
  set_overlay_pass_through(gradientes_, true);
  show_all();
}

void FundoDosDetalhes::mostrar() {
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
    desfocada_->show_all();
    return;
  }
  // A backdrop that does not load gives way to the poster, as a page without one shows it.
  if (escolha_.imagem == ImagemDoFundo::fundo && urlDaCapa_)
    o.aoFalhar = [this] { Glib::signal_idle().connect_once(sigc::track_obj([this] { usarACapa(); }, *this)); };
  imagem_ = Gtk::manage(new ImagemDoConteudo(std::move(o)));
  add(*imagem_);
  imagem_->show();
}

// Runs from an idle, after the failed image's callback has returned, because remove() destroys
// that very image.
void FundoDosDetalhes::usarACapa() {
  if (escolha_.imagem != ImagemDoFundo::fundo) return;
  escolha_ = escolherFundo(std::nullopt, urlDaCapa_);
  remove();  // the backdrop's image, managed: destroyed here
  imagem_ = nullptr;
  mostrar();
}

bool FundoDosDetalhes::desenharGradientes(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = gradientes_.get_allocated_width(), h = gradientes_.get_allocated_height();
  const Cor fundo = paleta::fundoDaTela;
  // With h = 640 the stops fall at 0, 224, about 525 and 640.
  auto vertical = Cairo::LinearGradient::create(0, 0, 0, h);
  paradaDeCor(vertical, 0, preto(0.40));
  paradaDeCor(vertical, 0.35, preto(0.13));
  paradaDeCor(vertical, 0.82, Cor{fundo.r, fundo.g, fundo.b, 0.80});
  paradaDeCor(vertical, 1.0, fundo);
  cr->set_source(vertical);
  cr->paint();
  auto horizontal = Cairo::LinearGradient::create(0, 0, w, 0);
  // Only the alpha changes along this one: at w = 1000 it is gone from x = 650 onwards.
  paradaDeCor(horizontal, 0, Cor{fundo.r, fundo.g, fundo.b, 0.80});
  paradaDeCor(horizontal, 0.65, Cor{fundo.r, fundo.g, fundo.b, 0});
  cr->set_source(horizontal);
  cr->paint();
  return true;
}

}  // namespace narvo::ui_kit
