#include "app/ui_kit/ui/pecas_de_detalhe.hpp"

#include "app/ui_kit/ui/desenho.hpp"

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/blurred_image.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {
namespace {


void classe(Gtk::Widget& w, const std::string& c) { w.get_style_context()->add_class(c); }

void corDoTexto(Gtk::Widget& w, const Cor& cor) {
  auto p = Gtk::CssProvider::create();
  p->load_from_data("* { color: " + cor.css() + "; }");
  w.get_style_context()->add_provider(p, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

constexpr Cor kAmbar = hex(0xE5B84B);
constexpr Cor kValor = hex(0xC9C9D2);

}  // namespace

// ---- FundoDosDetalhes

FundoDosDetalhes::FundoDosDetalhes(std::optional<std::string> urlDoFundo, std::optional<std::string> urlDaCapa,
                                   double altura)
    : escolha_(escolherFundo(urlDoFundo, urlDaCapa)) {
  set_size_request(-1, core::scaledPx(altura));
  set_hexpand(true);
  ImageOptions o;
  o.url = escolha_.url;
  o.largura = escolha_.largura;
  o.ajuste = ImageFit::cobrir;
  o.alinhamento = ImageAlignment::topoCentro;
  o.larguraPeloLayout = escolha_.larguraPeloLayout;
  o.marcador.icone = "movie";
  if (escolha_.imagem == ImagemDoFundo::capa) {
    desfocada_ = Gtk::manage(new BlurredImage(std::move(o), escolha_.opacidade, escolha_.sigma));
    imagem_ = &desfocada_->imagem();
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

// ---- CapaDosDetalhes

CapaDosDetalhes::CapaDosDetalhes(std::optional<std::string> url, std::string titulo, std::optional<double> progresso)
    : barra_(progressoDaCapa(progresso)) {
  classe(*this, "nv-capa-dos-detalhes");
  set_size_request(core::scaledPx(240), core::scaledPx(360));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  ImageOptions o;
  o.url = std::move(url);
  o.largura = 240;
  o.ajuste = ImageFit::cobrir;
  o.alinhamento = ImageAlignment::centro;
  o.marcador = {.titulo = std::move(titulo), .icone = "movie", .mostrarIniciais = true};
  o.raioDaBorda = core::scaled(14);
  imagem_ = Gtk::manage(new ImagemDoConteudo(std::move(o)));
  pilha_.add(*imagem_);
  desenhoDaBarra_.signal_draw().connect(sigc::mem_fun(*this, &CapaDosDetalhes::desenharBarra), false);
  pilha_.add_overlay(desenhoDaBarra_);
  pilha_.set_overlay_pass_through(desenhoDaBarra_, true);
  pack_start(pilha_, true, true);
  show_all();
}

bool CapaDosDetalhes::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!barra_) return false;
  const double w = desenhoDaBarra_.get_allocated_width(), h = desenhoDaBarra_.get_allocated_height();
  const double altura = core::scaled(5);
  caminhoArredondado(cr, 0, 0, w, h, core::scaled(14));
  cr->clip();
  cr->rectangle(0, h - altura, w, altura);
  cr->set_source_rgba(0, 0, 0, 0.6);
  cr->fill();
  const Cor vermelho = paleta::vermelhoDaMarca;
  cr->rectangle(0, h - altura, w * *barra_, altura);
  definirCor(cr, vermelho, 1);
  cr->fill();
  return false;
}

// ---- LinhaDeMetadados

LinhaDeMetadados::LinhaDeMetadados(const std::vector<Gtk::Widget*>& itens, MetadataRowOptions opcoes)
    : opcoes_(opcoes) {
  set_has_window(false);
  set_redraw_on_allocate(false);
  set_hexpand(true);
  for (auto* item : itens) add(*item);
}

LinhaDeMetadados::~LinhaDeMetadados() {
  // Children still here when the C++ object goes first.
  auto filhos = filhos_;
  filhos_.clear();
  for (auto* f : filhos) f->unparent();
}

Gtk::SizeRequestMode LinhaDeMetadados::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LinhaDeMetadados::get_preferred_width_vfunc(int& minimo, int& natural) const {
  minimo = natural = 0;
  int visiveis = 0;
  for (auto* f : filhos_) {
    if (!f->get_visible()) continue;
    int m = 0, n = 0;
    f->get_preferred_width(m, n);
    minimo = std::max(minimo, m);
    natural += n;
    ++visiveis;
  }
  if (visiveis > 1) natural += (visiveis - 1) * core::scaledPx(14);
}

DisposicaoEmLinhas LinhaDeMetadados::dispor(int largura) const {
  std::vector<TamanhoDoItem> tamanhos;
  for (auto* f : filhos_) {
    if (!f->get_visible()) continue;
    int m = 0, n = 0, hm = 0, hn = 0;
    f->get_preferred_width(m, n);
    const int w = std::max(m, std::min(n, largura));
    f->get_preferred_height_for_width(w, hm, hn);
    tamanhos.push_back({double(w), double(hn)});
  }
  return disporEmLinhas(tamanhos, largura, core::scaledPx(opcoes_.espaco), core::scaledPx(opcoes_.espacoEntreLinhas),
                        opcoes_.centrar);
}

void LinhaDeMetadados::get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const {
  minimo = natural = int(std::ceil(dispor(largura).altura));
}

void LinhaDeMetadados::get_preferred_height_vfunc(int& minimo, int& natural) const {
  int m = 0, n = 0;
  get_preferred_width_vfunc(m, n);
  get_preferred_height_for_width_vfunc(n, minimo, natural);
}

void LinhaDeMetadados::get_preferred_width_for_height_vfunc(int, int& minimo, int& natural) const {
  get_preferred_width_vfunc(minimo, natural);
}

void LinhaDeMetadados::on_size_allocate(Gtk::Allocation& alocacao) {
  set_allocation(alocacao);
  const auto d = dispor(alocacao.get_width());
  linhas_ = d.linhas;
  std::size_t i = 0;
  for (auto* f : filhos_) {
    if (!f->get_visible()) continue;
    const auto& p = d.itens[i++];
    Gtk::Allocation a(alocacao.get_x() + int(std::lround(p.x)), alocacao.get_y() + int(std::lround(p.y)),
                      int(std::lround(p.largura)), int(std::lround(p.altura)));
    f->size_allocate(a);
  }
}

void LinhaDeMetadados::forall_vfunc(gboolean, GtkCallback callback, gpointer dados) {
  // A callback may remove the child it is given.
  auto filhos = filhos_;
  for (auto* f : filhos) callback(f->gobj(), dados);
}

void LinhaDeMetadados::on_add(Gtk::Widget* filho) {
  filhos_.push_back(filho);
  filho->set_parent(*this);
}

void LinhaDeMetadados::on_remove(Gtk::Widget* filho) {
  auto it = std::find(filhos_.begin(), filhos_.end(), filho);
  if (it == filhos_.end()) return;
  const bool visivel = filho->get_visible();
  filhos_.erase(it);
  filho->unparent();
  if (visivel && get_visible()) queue_resize();
}

GType LinhaDeMetadados::child_type_vfunc() const { return Gtk::Widget::get_type(); }

// ---- ItemDeMetadado

ItemDeMetadado::ItemDeMetadado(const std::string& texto, const std::string& icone, std::optional<Cor> cor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(5)) {
  classe(*this, "nv-item-de-metadado");
  if (!icone.empty()) {
    auto* i = criarIcone(icone, 15);
    corDoTexto(*i, cor.value_or(kAmbar));
    pack_start(*i, Gtk::PACK_SHRINK);
  }
  auto* l = Gtk::manage(new Gtk::Label(texto));
  classe(*l, "texto");
  corDoTexto(*l, cor.value_or(Cor{paleta::textoClaro.r, paleta::textoClaro.g, paleta::textoClaro.b, 0.92}));
  l->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*l, Gtk::PACK_SHRINK);
  show_all();
}

// ---- RotuloEValor

std::string marcacaoDeRotuloEValor(const std::string& rotulo, const std::string& valor) {
  return "<span line_height=\"1.55\"><span foreground=\"#7C7C88\" weight=\"600\">" + Glib::Markup::escape_text(rotulo) +
         "</span>  <span foreground=\"#C9C9D2\">" + Glib::Markup::escape_text(valor) + "</span></span>";
}

RotuloEValor::RotuloEValor(const std::string& rotulo, const std::string& valor) {
  classe(*this, "nv-rotulo-e-valor");
  set_markup(marcacaoDeRotuloEValor(rotulo, valor));
  set_line_wrap(true);
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  set_xalign(0);
  set_halign(Gtk::ALIGN_FILL);
}

// ---- BlocoDeCarregamento

BlocoDeCarregamento::BlocoDeCarregamento() {
  classe(*this, "nv-bloco-de-carregamento");
  set_hexpand(true);
  set_size_request(-1, core::scaledPx(96));
}

// ---- Stylesheet

std::string cssDePecas(double zoom) {
  auto p = [zoom](double v) { return cssPx(v, zoom); };
  auto t = [zoom](double v) { return cssPxDeTexto(v, zoom); };
  std::string css;
  css += ".nv-capa-dos-detalhes { background-color: " + paleta::superficie.css() + "; border-radius: " + p(14) +
         "; box-shadow: 0 " + p(18) + " " + p(36) + " " + preto(0.8).css() + "; }\n";
  css += ".nv-item-de-metadado label.texto { font-size: " + t(13.5) + "; font-weight: 600; }\n";
  css += "label.nv-rotulo-e-valor { font-size: " + t(13.5) + "; color: " + kValor.css() + "; }\n";
  css += ".nv-bloco-de-carregamento { background-color: " + Cor{27, 27, 34, 0.6}.css() + "; border-radius: " + p(10) +
         "; }\n";
  // Card pieces.
  css += ".nv-numero-da-posicao { padding: " + p(4) + " " + p(14) + " " + p(2) + " " + p(10) +
         "; background-image: linear-gradient(to right, " + preto(0.8).css() + ", " + preto(0).css() + "); }\n";
  css += ".nv-numero-da-posicao label { font-size: " + t(38) + "; font-weight: 900; color: white; text-shadow: 0 0 " +
         p(8) + " black; }\n";
  const Cor f = paleta::fundoDaTela;
  const std::string forte = Cor{f.r, f.g, f.b, 0.9}.css(), nada = Cor{f.r, f.g, f.b, 0}.css();
  css += ".nv-seta-da-fileira.esquerda { background-image: linear-gradient(to right, " + forte + ", " + nada + "); }\n";
  css += ".nv-seta-da-fileira.direita { background-image: linear-gradient(to left, " + forte + ", " + nada + "); }\n";
  css += "label.icone.icone-26 { font-size: " + p(26) + "; }\n";
  return css;
}

}  // namespace narvo::ui_kit
