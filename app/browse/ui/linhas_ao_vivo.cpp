#include "app/browse/ui/linhas_ao_vivo.hpp"

#include <atkmm/object.h>

#include <algorithm>
#include <cmath>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using ui_kit::hex;

namespace {

constexpr double kRaioDaLinha = 10;
constexpr double kDuracaoDoFundoUs = 120'000;
constexpr ui_kit::Cor kCinzaDoNumero = hex(0x7C7C88);
constexpr ui_kit::Cor kBrancoDoNome = hex(0xF5F5F7);
constexpr ui_kit::Cor kVermelhoDaLinha = hex(0xE50914);
constexpr ui_kit::Cor kDourado = hex(0xE5B84B);
constexpr ui_kit::Cor kCinzaDaPasta = hex(0xB4B4BD);
constexpr ui_kit::Cor kAmbar = hex(0xF5A524);

// A Material icon label in a colour at a logical size.
void iconeColorido(Gtk::Label& rotulo, const std::string& nome, int tamanho, ui_kit::Cor cor) {
  rotulo.set_text(nome);
  rotulo.get_style_context()->add_class("icone");
  ui_kit::estiloProprio(rotulo, "font-family: \"Material Icons\"; color: " + cor.css() +
                                    "; font-size: " + ui_kit::cssPx(tamanho, core::currentUiScale()) + ";");
  rotulo.set_valign(Gtk::ALIGN_CENTER);
}

void umaLinha(Gtk::Label& rotulo) {
  rotulo.set_xalign(0);
  rotulo.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo.set_single_line_mode(true);
}

sources::EpgService* guiaDaLinha(Gtk::Widget* contexto) {
  if (auto guia = ui_kit::scopeOf(contexto).findOrNull<sources::EpgService>()) return guia.get();
  return nullptr;
}

std::string contagemDeCanais(int n) { return textosAoVivo()->channelCount(n); }

// A square icon box of `lado` px, radius `raio`, the icon in `cor` on `fundo`.
void caixaDeIcone(Gtk::Box& caixa, Gtk::Label& icone, int lado, double raio, const std::string& nome, int tamanho,
                  ui_kit::Cor cor, ui_kit::Cor fundo) {
  caixa.set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  caixa.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(caixa, fundo, raio);
  iconeColorido(icone, nome, tamanho, cor);
  icone.set_halign(Gtk::ALIGN_CENTER);
  caixa.set_hexpand(false);
  if (!icone.get_parent()) caixa.set_center_widget(icone);
}

}  // namespace

// ---- FundoDaLinhaAoVivo

FundoDaLinhaAoVivo::FundoDaLinhaAoVivo() {
  definirAnel(ui_kit::AnelDeFocoDesktop{kRaioDaLinha, 0, 2, false});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aoMudarEstado(e); });
}

void FundoDaLinhaAoVivo::definirSelecionada(bool selecionada) {
  if (selecionada_ == selecionada) return;
  selecionada_ = selecionada;
  aoMudarEstado(estado_);
}

void FundoDaLinhaAoVivo::aoMudarEstado(const ui_kit::EstadoDaInteracao& e) {
  estado_ = e;
  const double alvo = selecionada_ ? 0.12 : e.focused ? 0.09 : e.hovered ? 0.06 : 0.0;
  animarPara(alvo);
}

void FundoDaLinhaAoVivo::animarPara(double alvo) {
  if (alvo == alvo_ && (tique_.ativo() || atual_ == alvo)) return;
  alvo_ = alvo;
  de_ = atual_;
  if (!get_mapped()) {  // nothing to animate on screen: take the value at once
    atual_ = alvo;
    queue_draw();
    return;
  }
  tique_.iniciar([this](gint64 us) {
    const double t = std::min(1.0, double(us) / kDuracaoDoFundoUs);
    atual_ = de_ + (alvo_ - de_) * t;
    queue_draw();
    return t < 1.0;
  });
}

bool FundoDaLinhaAoVivo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto a = get_allocation();
  const double w = a.get_width(), h = a.get_height();
  const double r = core::scaled(kRaioDaLinha);
  if (atual_ > 0) {
    ui_kit::caminhoArredondado(cr, 0, 0, w, h, r);
    cr->set_source_rgba(1, 1, 1, atual_);
    cr->fill();
  }
  if (selecionada_) {
    const double b = core::scaled(1);
    ui_kit::caminhoArredondado(cr, b / 2, b / 2, w - b, h - b, r - b / 2);
    cr->set_source_rgba(1, 1, 1, 0.28);
    cr->set_line_width(b);
    cr->stroke();
  }
  return AreaInterativaDesktop::on_draw(cr);
}

// ---- LinhaDeCanal

LinhaDeCanal::LinhaDeCanal(ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique)
    : canal_(canal), fatos_(*this, [this](const FatosDoCartao& f) { estrela_.set_visible(f.favorito); }) {
  get_style_context()->add_class("nv-linha-de-canal");
  set_size_request(-1, core::scaledPx(kAlturaDaLinhaDeCanal));
  linha_.set_margin_start(core::scaledPx(6));
  linha_.set_margin_end(core::scaledPx(12));

  numero_.set_size_request(core::scaledPx(34), -1);
  numero_.set_xalign(0.5);
  numero_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::estiloProprio(numero_, "font-weight: 700; font-feature-settings: \"tnum\"; font-size: " +
                                     ui_kit::cssPxDeTexto(12.5, core::currentUiScale()) + ";");
  linha_.pack_start(numero_, Gtk::PACK_SHRINK);
  lugarDoLogo_.set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(lugarDoLogo_, Gtk::PACK_SHRINK);

  umaLinha(nome_);
  umaLinha(programaRotulo_);
  ui_kit::estiloDoTexto(programaRotulo_, ui_kit::paleta::textoApagado, 12);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.set_spacing(core::scaledPx(2));
  textos_.set_margin_start(core::scaledPx(12));
  textos_.pack_start(nome_, Gtk::PACK_SHRINK);
  textos_.pack_start(programaRotulo_, Gtk::PACK_SHRINK);
  linha_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);

  iconeColorido(equalizador_, "equalizer", 18, kVermelhoDaLinha);
  equalizador_.set_margin_start(core::scaledPx(8));
  equalizador_.set_no_show_all(true);
  linha_.pack_start(equalizador_, Gtk::PACK_SHRINK);
  iconeColorido(estrela_, "star", 17, kDourado);
  estrela_.set_margin_start(core::scaledPx(6));
  estrela_.set_no_show_all(true);
  linha_.pack_start(estrela_, Gtk::PACK_SHRINK);

  add(linha_);
  linha_.show_all();
  definir(std::move(canal), selecionado, std::move(aoAtivar), std::move(aoDuploClique));
}

LinhaDeCanal::~LinhaDeCanal() = default;

void LinhaDeCanal::definir(ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique) {
  // The logo is made again only for another picture or name.
  const bool outro = !logo_ || canal.posterUrl() != canal_.posterUrl() || canal.displayName() != canal_.displayName();
  canal_ = std::move(canal);
  aoAtivar_ = std::move(aoAtivar);
  aoDuploClique_ = std::move(aoDuploClique);
  aplicarOpcoes();
  if (outro) {
    if (logo_) ui_kit::discardChild(lugarDoLogo_, *logo_);
    logo_ = Gtk::manage(new ui_kit::LogoDoCanalDesktop(std::string(canal_.displayName()),
                                                       canal_.posterUrl().value_or(""), 42, 8));
    lugarDoLogo_.pack_start(*logo_, Gtk::PACK_SHRINK);
    logo_->show_all();
  }
  numero_.set_text(canal_.number().value_or(""));
  nome_.set_text(std::string(canal_.displayName()));
  fatos_.definirItem(canal_);
  estrela_.set_visible(fatos_.fatos().favorito);
  definirSelecionada(selecionado);
  aplicarSelecao();
  consultarGuia();
}

void LinhaDeCanal::definirSelecionado(bool selecionado) {
  if (selecionado == selecionada()) return;
  definirSelecionada(selecionado);
  aplicarSelecao();
}

void LinhaDeCanal::aplicarOpcoes() {
  ui_kit::InteractiveAreaOptions o;
  o.onTap = [this] {
    if (aoAtivar_) aoAtivar_();
  };
  if (aoDuploClique_) o.onDoubleTap = [this] {
      if (aoDuploClique_) aoDuploClique_();
    };
  o.onSecondaryTap = [this](ui_kit::Ponto p) {
    core::detach(ContentActions::menuEntries(this, canal_, p), "ContentActions");
  };
  o.semanticLabel = std::string(canal_.displayName());
  definirOpcoes(std::move(o));
}

void LinhaDeCanal::aplicarSelecao() {
  const bool s = selecionada();
  ui_kit::estiloDoTexto(nome_, s ? ui_kit::branco(1) : kBrancoDoNome, 13.5, 600);
  ui_kit::estiloProprio(numero_, "font-weight: 700; font-feature-settings: \"tnum\"; color: " +
                                     (s ? ui_kit::branco(1) : kCinzaDoNumero).css() +
                                     "; font-size: " + ui_kit::cssPxDeTexto(12.5, core::currentUiScale()) + ";");
  equalizador_.set_visible(s);
}

void LinhaDeCanal::consultarGuia() {
  ++consultas_;
  guiaMudouFora_ = false;
  programa_ = programaAtualDoCanal(guiaDaLinha(this), canal_);
  programaRotulo_.set_text(programa_ ? programa_->title.str() : textosAoVivo()->noGuideInformation());
}

void LinhaDeCanal::on_map() {
  FundoDaLinhaAoVivo::on_map();
  fatos_.ligar();
  if (!guia_.ligada())
    if (auto* guia = guiaDaLinha(this))
      guia_ = ui_kit::NotifierConnection(*guia, guia->addListener([this] {
        if (get_mapped())
          consultarGuia();
        else
          guiaMudouFora_ = true;  // looked up again when it shows
      }));
  if (guiaMudouFora_) consultarGuia();
}

// ---- LinhaDePasta

LinhaDePasta::LinhaDePasta(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar,
                           bool pastaDeFavoritos, bool bloqueada, bool tocandoAqui) {
  get_style_context()->add_class("nv-linha-de-pasta");
  set_size_request(-1, core::scaledPx(kAlturaDaLinhaDePasta));
  linha_.set_margin_start(core::scaledPx(8));
  linha_.set_margin_end(core::scaledPx(10));
  linha_.pack_start(caixaDoIcone_, Gtk::PACK_SHRINK);
  umaLinha(titulo_);
  umaLinha(contagem_);
  ui_kit::estiloDoTexto(titulo_, kBrancoDoNome, 13.5, 600);
  ui_kit::estiloDoTexto(contagem_, ui_kit::paleta::textoApagado, 12);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.set_spacing(core::scaledPx(2));
  textos_.set_margin_start(core::scaledPx(12));
  textos_.pack_start(titulo_, Gtk::PACK_SHRINK);
  textos_.pack_start(contagem_, Gtk::PACK_SHRINK);
  linha_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);
  iconeColorido(tocando_, "equalizer", 18, kVermelhoDaLinha);
  tocando_.set_name("pasta_tocando");
  tocando_.set_margin_start(core::scaledPx(8));
  tocando_.set_no_show_all(true);
  linha_.pack_start(tocando_, Gtk::PACK_SHRINK);
  final_.set_margin_start(core::scaledPx(6));
  linha_.pack_start(final_, Gtk::PACK_SHRINK);
  add(linha_);
  linha_.show_all();
  definir(std::move(titulo), quantidadeDeCanais, std::move(aoAtivar), pastaDeFavoritos, bloqueada, tocandoAqui);
}

void LinhaDePasta::definir(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar,
                           bool pastaDeFavoritos, bool bloqueada, bool tocandoAqui) {
  if (pastaDeFavoritos)
    caixaDeIcone(caixaDoIcone_, icone_, 40, 10, "star", 20, kDourado, hex(0xE5B84B, 0.16));
  else
    caixaDeIcone(caixaDoIcone_, icone_, 40, 10, "folder", 20, kCinzaDaPasta, ui_kit::branco(0.07));
  titulo_.set_text(titulo);
  const std::string contagem = contagemDeCanais(quantidadeDeCanais);
  contagem_.set_text(contagem);
  tocando_.set_visible(tocandoAqui);
  if (bloqueada)
    iconeColorido(final_, "lock", 16, kAmbar);
  else
    iconeColorido(final_, "chevron_right", 20, ui_kit::paleta::textoApagado);
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(aoAtivar);
  o.semanticLabel = titulo + ", " + contagem;
  definirOpcoes(std::move(o));
}

// ---- CabecalhoDaPasta

CabecalhoDaPasta::CabecalhoDaPasta(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("nv-cabecalho-da-pasta");
  set_size_request(-1, core::scaledPx(kAlturaDoCabecalhoDaPasta));
  set_spacing(core::scaledPx(10));
  caixaDoIcone_.set_name("cabecalho_da_pasta_icone");
  caixaDoIcone_.set_no_show_all(true);
  pack_start(caixaDoIcone_, Gtk::PACK_SHRINK);
  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  titulo_.set_lines(2);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 16, 600);
  if (auto acc = titulo_.get_accessible()) acc->set_role(Atk::ROLE_HEADING);
  umaLinha(contagem_);
  ui_kit::estiloDoTexto(contagem_, ui_kit::paleta::textoApagado, 12);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.pack_start(titulo_, Gtk::PACK_SHRINK);
  textos_.pack_start(contagem_, Gtk::PACK_SHRINK);
  pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);
  textos_.show_all();
  definir(std::move(titulo), quantidade, dentroDeUmaPasta, pastaDeFavoritos);
}

void CabecalhoDaPasta::definir(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos) {
  if (pastaDeFavoritos)
    caixaDeIcone(caixaDoIcone_, icone_, 32, 9, "star", 18, kDourado, hex(0xE5B84B, 0.16));
  else
    caixaDeIcone(caixaDoIcone_, icone_, 32, 9, "folder_open", 18, kCinzaDaPasta, ui_kit::branco(0.07));
  icone_.show();
  // Decoration only: the title says where the list is.
  if (auto acc = caixaDoIcone_.get_accessible()) acc->set_role(Atk::ROLE_REDUNDANT_OBJECT);
  caixaDoIcone_.set_visible(dentroDeUmaPasta);
  titulo_.set_text(titulo);
  contagem_.set_text(contagemDeCanais(quantidade));
}

}  // namespace narvo::browse
