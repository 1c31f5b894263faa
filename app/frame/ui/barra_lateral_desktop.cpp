// The side bar: its section entries and the bar that animates its width.
#include "app/frame/ui/casca_desktop.hpp"

#include <algorithm>
#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace {
constexpr ui_kit::Curva kCurvaDaLateral{0.215, 0.61, 0.355, 1.0};
}  // namespace

std::string rotuloDaSecao(shell::SecaoDesktop secao) {
  using M = l10n::GeneratedMessages;
  switch (secao) {
    case shell::SecaoDesktop::inicio:
      return l10n::localizedOr(&M::homeTitle, "Início");
    case shell::SecaoDesktop::aoVivo:
      return l10n::localizedOr(&M::liveTvTitle, "TV ao vivo");
    case shell::SecaoDesktop::filmes:
      return l10n::localizedOr(&M::moviesTitle, "Filmes");
    case shell::SecaoDesktop::series:
      return l10n::localizedOr(&M::seriesTitle, "Séries");
    case shell::SecaoDesktop::jogos:
      return l10n::localizedOr(&M::gamesTitle, "Jogos");
    case shell::SecaoDesktop::minhaLista:
      return l10n::localizedOr(&M::favoritesTitle, "Favoritos");
    case shell::SecaoDesktop::downloads:
      return l10n::localizedOr(&M::downloadsTitle, "Downloads");
    case shell::SecaoDesktop::configuracoes:
      return l10n::localizedOr(&M::settingsTitle, "Configurações");
  }
  return "";
}

// ---- SidebarEntry

SidebarEntry::SidebarEntry(const ItemDaBarraLateral& item, std::function<void()> aoEscolher)
    : item_(item), rotulo_(rotuloDaSecao(item.secao)), linha_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name(std::string("lateral_") + std::string(shell::name(item.secao)));
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(aoEscolher);
  o.cursor = "pointer";
  o.semanticLabel = rotulo_;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 1, 2});
  set_size_request(-1, core::scaledPx(42));
  set_margin_start(core::scaledPx(10));
  set_margin_end(core::scaledPx(10));

  fundo_.set_hexpand(true);
  sobreposicao_.add(fundo_);
  barra_.set_size_request(core::scaledPx(3), core::scaledPx(20));
  barra_.set_halign(Gtk::ALIGN_START);
  barra_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(barra_, ui_kit::paleta::vermelhoDaMarca, 2);
  barra_.set_opacity(0);
  sobreposicao_.add_overlay(barra_);

  icone_ = ui_kit::criarIcone(item.iconeVazado, 22);
  caixaDoIcone_.add(*icone_);
  caixaDoIcone_.set_size_request(core::scaledPx(48), -1);
  selo_.set_no_show_all(true);
  selo_.set_halign(Gtk::ALIGN_END);
  selo_.set_valign(Gtk::ALIGN_START);
  selo_.set_margin_top(core::scaledPx(4));
  selo_.set_margin_end(core::scaledPx(6));
  selo_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  ui_kit::estiloProprio(selo_, "background-color: " + ui_kit::paleta::vermelhoDaMarca.css() +
                                   "; border-radius: " + std::to_string(core::scaledPx(8)) + "px; color: white; "
                                   "padding: 0 " + std::to_string(core::scaledPx(4)) + "px; font-weight: 700; font-size: " +
                                   std::to_string(core::scaledPx(10)) + "px;");
  caixaDoIcone_.add_overlay(selo_);
  selo_.set_name("selo_de_downloads");
  linha_.pack_start(caixaDoIcone_, Gtk::PACK_SHRINK);
  texto_.set_text(rotulo_);
  texto_.set_xalign(0);
  texto_.set_ellipsize(Pango::ELLIPSIZE_END);
  texto_.set_single_line_mode(true);
  texto_.set_hexpand(true);
  linha_.pack_start(texto_, true, true);
  dica_.set_text(item.dica);
  dica_.set_margin_end(core::scaledPx(12));
  ui_kit::estiloDoTexto(dica_, ui_kit::paleta::textoApagado, 11.5, 500);
  linha_.pack_start(dica_, Gtk::PACK_SHRINK);
  linha_.set_valign(Gtk::ALIGN_CENTER);
  sobreposicao_.add_overlay(linha_);
  sobreposicao_.set_overlay_pass_through(linha_, true);
  add(sobreposicao_);
  sobreposicao_.show_all();
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { redesenhar(e); });
}

bool SidebarEntry::mostraRotulo() const { return texto_.get_visible(); }

void SidebarEntry::definir(bool selecionada, bool expandida) {
  const bool barraMudou = selecionada != selecionada_;
  selecionada_ = selecionada;
  expandida_ = expandida;
  texto_.set_visible(expandida);
  auto o = opcoes();
  o.tooltip = expandida ? "" : dicaDoItemRecolhido(rotulo_, item_);
  definirOpcoes(o);
  set_tooltip_text(o.tooltip);
  ui_kit::mostrarIcone(*icone_, selecionada ? item_.iconeCheio : item_.iconeVazado);
  if (selecionada) get_style_context()->add_class("selecionado");
  else get_style_context()->remove_class("selecionado");
  if (barraMudou) {
    const double de = opacidadeDaBarra_, para = selecionada ? 1.0 : 0.0;
    if (!get_mapped()) {
      opacidadeDaBarra_ = para;
      barra_.set_opacity(para);
    } else {
      tiqueDaBarra_.iniciar([this, de, para](gint64 us) {
        const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
        opacidadeDaBarra_ = de + (para - de) * t;
        barra_.set_opacity(opacidadeDaBarra_);
        return t < 1;
      });
    }
  }
  redesenhar(estado());
}

void SidebarEntry::definirContagem(int quantidade) {
  contagem_ = quantidade;
  selo_.set_text(std::to_string(quantidade));
  selo_.set_visible(quantidade > 0);
}

void SidebarEntry::redesenhar(const ui_kit::EstadoDaInteracao& e) {
  double alfa = 0;
  if (selecionada_) alfa = 0.08;
  if (e.hovered) alfa = std::max(alfa, 0.06);
  if (e.pressed) alfa = 0.12;
  ui_kit::fundoArredondado(fundo_, ui_kit::branco(alfa), 10);
  const bool clara = selecionada_ || e.hovered;
  ui_kit::estiloDoTexto(*icone_, clara ? ui_kit::paleta::textoClaro : ui_kit::branco(0.55));
  ui_kit::estiloDoTexto(texto_, clara ? ui_kit::paleta::textoClaro : ui_kit::paleta::textoSuave, 14,
                        selecionada_ ? 600 : 500);
  dica_.set_visible(expandida_ && (e.hovered || selecionada_));
}

// ---- BarraLateralDesktop

BarraLateralDesktop::BarraLateralDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      navegacao_(navegacao),
      preferencias_(std::move(preferencias)),
      conteudo_(Gtk::ORIENTATION_VERTICAL),
      coluna_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(2)),
      separador_(Gtk::ORIENTATION_VERTICAL) {
  set_name("barra_lateral");
  // Its labels expand inside it; the sidebar itself keeps its own width.
  set_hexpand(false);
  rolagem_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
  rolagem_.set_vexpand(true);
  coluna_.set_margin_top(core::scaledPx(12));
  rolagem_.add(coluna_);
  auto divisor = [] {
    auto* d = Gtk::manage(new Gtk::Box());
    d->set_size_request(-1, 1);
    d->set_margin_top(core::scaledPx(8));
    d->set_margin_bottom(core::scaledPx(8));
    d->set_margin_start(core::scaledPx(16));
    d->set_margin_end(core::scaledPx(16));
    ui_kit::fundoArredondado(*d, ui_kit::branco(0.08), 0);
    return d;
  };
  for (const auto& item : itensDaBarraLateral()) {
    const shell::SecaoDesktop secao = item.secao;
    auto* entrada = Gtk::manage(new SidebarEntry(item, [this, secao] { navegacao_.selecionarSecao(secao); }));
    entradas_.push_back(entrada);
    if (secao == shell::SecaoDesktop::minhaLista) coluna_.pack_start(*divisor(), Gtk::PACK_SHRINK);
    if (secao == shell::SecaoDesktop::configuracoes) {
      conteudo_.pack_start(rolagem_, true, true);
      conteudo_.pack_start(*divisor(), Gtk::PACK_SHRINK);
      entrada->set_margin_bottom(core::scaledPx(12));
      conteudo_.pack_start(*entrada, Gtk::PACK_SHRINK);
    } else {
      coluna_.pack_start(*entrada, Gtk::PACK_SHRINK);
    }
  }
  pack_start(conteudo_, true, true);
  ligacaoDaNavegacao_ = ui_kit::NotifierConnection(navegacao_, navegacao_.addListener([this] { atualizar(); }));
  if (preferencias_)
    ligacaoDasPreferencias_ = ui_kit::NotifierConnection(*preferencias_, preferencias_->addListener([this] { atualizar(); }));
  show_all();
  atualizar();
}

SidebarEntry* BarraLateralDesktop::entrada(shell::SecaoDesktop secao) const {
  for (auto* e : entradas_)
    if (e->secao() == secao) return e;
  return nullptr;
}

int BarraLateralDesktop::larguraAlvo() const { return expandida_ ? kLateralExpandida : kLateralRecolhida; }

void BarraLateralDesktop::definirLargura(double larguraLogica) {
  if (larguraLogica == largura_) return;
  largura_ = larguraLogica;
  atualizar();
}

void BarraLateralDesktop::definirContagemDeDownloads(int quantidade) {
  if (auto* e = entrada(shell::SecaoDesktop::downloads)) e->definirContagem(quantidade);
}

void BarraLateralDesktop::atualizar() {
  const bool preferencia = preferencias_ ? preferencias_->lateralAberta() : true;
  const bool era = expandida_;
  // Before the first allocation the width is unknown: follow the preference.
  expandida_ = largura_ > 0 ? lateralExpandida(preferencia, largura_) : preferencia;
  // Labels show only at the expanded width; while collapsing they go at the end.
  for (auto* e : entradas_) e->definir(e->secao() == navegacao_.secao(), expandida_ || (era && tique_.ativo()));
  if (primeira_ || !get_mapped()) {
    primeira_ = false;
    tique_.parar();
    larguraMostrada_ = larguraAlvo();
    set_size_request(core::scaledPx(larguraMostrada_), -1);
    return;
  }
  if (era != expandida_) animarLargura(larguraMostrada_, larguraAlvo());
}

void BarraLateralDesktop::animarLargura(int de, int para) {
  tique_.iniciar([this, de, para](gint64 us) {
    const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
    larguraMostrada_ = int(de + (para - de) * kCurvaDaLateral.transformar(t));
    set_size_request(core::scaledPx(larguraMostrada_), -1);
    if (t >= 1)
      for (auto* e : entradas_) e->definir(e->secao() == navegacao_.secao(), expandida_);
    return t < 1;
  });
}

}  // namespace narvo::frame
