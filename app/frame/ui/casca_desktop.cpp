#include "app/frame/ui/casca_desktop.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/account/auth_provider.hpp"
#include "app/account/ui/dialogos_da_conta.hpp"
#include "app/browse/ui/tela_de_busca.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/telas_das_fontes.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/settings/ui/avatar_do_perfil.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/tique_de_quadros.hpp"

namespace narvo::shell {

namespace {
constexpr ui_kit::Curva kCurvaDaLateral{0.215, 0.61, 0.355, 1.0};
constexpr int kLarguraDaLinhaDoItem = 211;

void classe(Gtk::Widget& w, const char* nome) { w.get_style_context()->add_class(nome); }

std::string comDica(const std::string& rotulo, const char* dica) { return rotulo + "   " + dica; }

core::Task<void> nada() { co_return; }

// Without the content-sync dialog the reload runs the refresh itself.
core::Task<void> atualizarConteudo(std::shared_ptr<content::AtualizacaoDeConteudo> atualizacao,
                                   std::shared_ptr<catalogue::XtreamProvider> provedor) {
  if (atualizacao && provedor) co_await atualizacao->run(provedor);
}

core::Task<void> semBusca(Gtk::Widget*, std::optional<std::string>) { co_return; }

bool focoEmTexto(Gtk::Widget& widget) {
  auto* janela = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
  Gtk::Widget* foco = janela ? janela->get_focus() : nullptr;
  if (!foco) return false;
  GtkWidget* w = foco->gobj();
  return GTK_IS_EDITABLE(w) || GTK_IS_TEXT_VIEW(w);
}
}  // namespace

std::string rotuloDaSecao(SecaoDesktop secao) {
  using M = l10n::GeneratedMessages;
  switch (secao) {
    case SecaoDesktop::inicio:
      return l10n::localizedOr(&M::homeTitle, "Início");
    case SecaoDesktop::aoVivo:
      return l10n::localizedOr(&M::liveTvTitle, "TV ao vivo");
    case SecaoDesktop::filmes:
      return l10n::localizedOr(&M::moviesTitle, "Filmes");
    case SecaoDesktop::series:
      return l10n::localizedOr(&M::seriesTitle, "Séries");
    case SecaoDesktop::jogos:
      return l10n::localizedOr(&M::gamesTitle, "Jogos");
    case SecaoDesktop::minhaLista:
      return l10n::localizedOr(&M::favoritesTitle, "Favoritos");
    case SecaoDesktop::downloads:
      return l10n::localizedOr(&M::downloadsTitle, "Downloads");
    case SecaoDesktop::configuracoes:
      return l10n::localizedOr(&M::settingsTitle, "Configurações");
  }
  return "";
}

// ---- PaginasDasSecoes

PaginasDasSecoes::PaginasDasSecoes(NavegacaoDesktop& navegacao, ConstrutorDaSecao construtor)
    : navegacao_(navegacao), construtor_(std::move(construtor)) {
  set_name("paginas_das_secoes");
  set_hexpand(true);
  set_vexpand(true);
  ligacao_ = ui_kit::Ligacao(navegacao_, navegacao_.addListener([this] { aoMudarDeSecao(); }));
  // Pages are built once this view hangs in a window, so they find the scopes above it.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { aoMudarDeSecao(); });
  aoMudarDeSecao();
}

bool PaginasDasSecoes::ancorada() {
  Gtk::Widget* topo = get_toplevel();
  return topo && topo->get_is_toplevel();
}

Gtk::Widget* PaginasDasSecoes::pagina(SecaoDesktop secao) const {
  auto it = paginas_.find(secao);
  return it == paginas_.end() ? nullptr : it->second.get();
}

void PaginasDasSecoes::aoMudarDeSecao() {
  const SecaoDesktop secao = navegacao_.secao();
  if (atual_ == secao || !ancorada()) return;
  atual_ = secao;
  auto& pagina = paginas_[secao];
  if (!pagina) {
    pagina = construtor_ ? construtor_(*this, secao) : nullptr;
    if (!pagina) pagina = std::make_unique<Gtk::Box>();
    pagina->set_name(std::string("secao_") + std::string(name(secao)));
    pagina->set_hexpand(true);
    pagina->set_vexpand(true);
    attach(*pagina, 0, 0, 1, 1);
    ordem_.push_back(secao);
  }
  // Inactive pages keep their state hidden: not drawn, not hit, out of the focus chain.
  for (auto& [s, p] : paginas_) p->set_visible(s == secao);
  Gtk::Widget* ativa = pagina.get();
  ativa->set_opacity(0);
  tique_.iniciar([ativa](gint64 decorridoUs) {
    const double t = std::min(1.0, decorridoUs / (kEntradaDaPaginaDaSecaoMs * 1000.0));
    ativa->set_opacity(ui_kit::curvaDeSaida.transformar(t));
    return t < 1;
  });
  if (!get_mapped()) ativa->set_opacity(1);
}

void PaginasDasSecoes::reconstruirTodas() {
  for (auto& [secao, pagina] : paginas_) remove(*pagina);
  paginas_.clear();
  ordem_.clear();
  atual_.reset();
  aoMudarDeSecao();
}

// ---- EntradaDaBarraLateral

EntradaDaBarraLateral::EntradaDaBarraLateral(const ItemDaBarraLateral& item, std::function<void()> aoEscolher)
    : item_(item), rotulo_(rotuloDaSecao(item.secao)), linha_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name(std::string("lateral_") + std::string(name(item.secao)));
  ui_kit::OpcoesDaArea o;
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

bool EntradaDaBarraLateral::mostraRotulo() const { return texto_.get_visible(); }

void EntradaDaBarraLateral::definir(bool selecionada, bool expandida) {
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

void EntradaDaBarraLateral::definirContagem(int quantidade) {
  contagem_ = quantidade;
  selo_.set_text(std::to_string(quantidade));
  selo_.set_visible(quantidade > 0);
}

void EntradaDaBarraLateral::redesenhar(const ui_kit::EstadoDaInteracao& e) {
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

BarraLateralDesktop::BarraLateralDesktop(NavegacaoDesktop& navegacao, std::shared_ptr<PreferenciasDesktop> preferencias)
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
    const SecaoDesktop secao = item.secao;
    auto* entrada = Gtk::manage(new EntradaDaBarraLateral(item, [this, secao] { navegacao_.selecionarSecao(secao); }));
    entradas_.push_back(entrada);
    if (secao == SecaoDesktop::minhaLista) coluna_.pack_start(*divisor(), Gtk::PACK_SHRINK);
    if (secao == SecaoDesktop::configuracoes) {
      conteudo_.pack_start(rolagem_, true, true);
      conteudo_.pack_start(*divisor(), Gtk::PACK_SHRINK);
      entrada->set_margin_bottom(core::scaledPx(12));
      conteudo_.pack_start(*entrada, Gtk::PACK_SHRINK);
    } else {
      coluna_.pack_start(*entrada, Gtk::PACK_SHRINK);
    }
  }
  pack_start(conteudo_, true, true);
  ligacaoDaNavegacao_ = ui_kit::Ligacao(navegacao_, navegacao_.addListener([this] { atualizar(); }));
  if (preferencias_)
    ligacaoDasPreferencias_ = ui_kit::Ligacao(*preferencias_, preferencias_->addListener([this] { atualizar(); }));
  show_all();
  atualizar();
}

EntradaDaBarraLateral* BarraLateralDesktop::entrada(SecaoDesktop secao) const {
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
  if (auto* e = entrada(SecaoDesktop::downloads)) e->definirContagem(quantidade);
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

// ---- CampoDeBuscaDesktop

// At most 460 wide; narrower when the bar has less room.
void CampoDeBuscaDesktop::get_preferred_width_vfunc(int& minimo, int& natural) const {
  ui_kit::AreaInterativaDesktop::get_preferred_width_vfunc(minimo, natural);
  natural = std::max(minimo, core::scaledPx(kLarguraMaximaDaBusca));
}

CampoDeBuscaDesktop::CampoDeBuscaDesktop(NavegacaoDesktop& navegacao) : caixa_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("campo_de_busca");
  const std::string dica = l10n::localizedOr(&l10n::GeneratedMessages::searchEverythingHint, "Buscar filmes, séries e canais");
  ui_kit::OpcoesDaArea o;
  o.onTap = [&navegacao] { navegacao.abrirBusca(); };
  o.cursor = "pointer";
  o.semanticLabel = dica;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 2, 2});
  set_size_request(-1, core::scaledPx(38));
  set_valign(Gtk::ALIGN_CENTER);
  caixa_.set_spacing(core::scaledPx(10));
  auto* icone = ui_kit::criarIcone("search", 18);
  icone->set_margin_start(core::scaledPx(12));
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
  caixa_.pack_start(*icone, Gtk::PACK_SHRINK);
  auto* rotulo = ui_kit::rotuloComEstilo(dica, ui_kit::paleta::textoApagado, 13.5);
  rotulo->set_line_wrap(false);
  rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo->set_single_line_mode(true);
  rotulo->set_hexpand(true);
  caixa_.pack_start(*rotulo, true, true);
  // The key chip of the search shortcut.
  auto* chip = Gtk::manage(new ChipDoAtalhoDeBusca());
  chip->set_margin_end(core::scaledPx(10));
  caixa_.pack_start(*chip, Gtk::PACK_SHRINK);
  add(caixa_);
  caixa_.show_all();
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) {
    ui_kit::estiloProprio(caixa_, "background-color: " + ui_kit::branco(e.hovered ? 0.08 : 0.05).css() +
                                      "; border: 1px solid " + ui_kit::branco(e.hovered ? 0.14 : 0.08).css() +
                                      "; border-radius: " + std::to_string(core::scaledPx(10)) +
                                      "px; transition: all 120ms linear;");
  });
}

// ---- BotaoDeRecarregar

BotaoDeRecarregar::BotaoDeRecarregar(std::shared_ptr<content::AtualizacaoDeConteudo> atualizacao,
                                     std::shared_ptr<AcoesDesktop> acoes)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), atualizacao_(std::move(atualizacao)) {
  set_name("botao_de_recarregar");
  set_valign(Gtk::ALIGN_CENTER);
  ui_kit::OpcoesDoBotaoDeIcone o;
  o.icone = "refresh";
  o.tooltip = comDica(l10n::localizedOr(&l10n::GeneratedMessages::refreshAction, "Atualizar"), "F5");
  o.onPressed = [acoes] {
    if (acoes) core::detach(acoes->recarregarConteudo(), "BotaoDeRecarregar");
  };
  botao_ = std::make_unique<ui_kit::BotaoDeIconeDesktop>(std::move(o));
  pack_start(*botao_, Gtk::PACK_SHRINK);
  caixaDoSpinner_.set_size_request(core::scaledPx(36), core::scaledPx(36));
  spinner_.set_size_request(core::scaledPx(18), core::scaledPx(18));
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_hexpand(true);
  caixaDoSpinner_.pack_start(spinner_, true, true);
  caixaDoSpinner_.set_tooltip_text(l10n::localizedOr(&l10n::GeneratedMessages::contentRefreshInProgress, "Atualizando conteúdo"));
  caixaDoSpinner_.set_no_show_all(true);
  spinner_.show();
  pack_start(caixaDoSpinner_, Gtk::PACK_SHRINK);
  botao_->show();
  if (atualizacao_)
    ligacao_ = ui_kit::Ligacao(atualizacao_->estado(), atualizacao_->estado().addListener([this] { atualizar(); }));
  atualizar();
}

void BotaoDeRecarregar::atualizar() {
  if (atualizacao_) {
    const auto& e = atualizacao_->estado().value();
    atualizando_ = e.etapaAtual().has_value() || e.gravando;
  }
  botao_->set_visible(!atualizando_);
  caixaDoSpinner_.set_visible(atualizando_);
  if (atualizando_) spinner_.start();
  else spinner_.stop();
}

// ---- BotaoDaConta

BotaoDaConta::BotaoDaConta(std::shared_ptr<catalogue::XtreamProvider> provedor, std::function<void(ui_kit::Ponto)> abrirMenu)
    : provedor_(std::move(provedor)), linha_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)) {
  set_name("botao_da_conta");
  ui_kit::OpcoesDaArea o;
  o.onTap = [this, abrirMenu] { abrirMenu(ancoraDoMenu()); };
  o.onSecondaryTap = [abrirMenu](ui_kit::Ponto p) { abrirMenu(p); };
  o.cursor = "pointer";
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 2, 2});
  set_size_request(-1, core::scaledPx(40));
  set_valign(Gtk::ALIGN_CENTER);
  avatar_ = Gtk::manage(new ProfileAvatar(0, std::nullopt, 32));
  avatar_->set_valign(Gtk::ALIGN_CENTER);
  linha_.set_margin_start(core::scaledPx(4));
  linha_.set_margin_end(core::scaledPx(4));
  linha_.pack_start(*avatar_, Gtk::PACK_SHRINK);
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  nome_.set_max_width_chars(16);
  nome_.set_single_line_mode(true);
  nome_.set_name("nome_da_conta");
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 13.5, 600);
  linha_.pack_start(nome_, Gtk::PACK_SHRINK);
  seta_ = ui_kit::criarIcone("expand_more", 18);
  ui_kit::estiloDoTexto(*seta_, ui_kit::paleta::textoSuave);
  linha_.pack_start(*seta_, Gtk::PACK_SHRINK);
  add(linha_);
  linha_.show_all();
  if (provedor_) ligacao_ = ui_kit::Ligacao(*provedor_, provedor_->addListener([this] { atualizar(); }));
  atualizar();
}

void BotaoDaConta::definirLargura(double larguraLogica) {
  const bool largo = botaoDaContaLargo(larguraLogica);
  if (largo == largo_) return;
  largo_ = largo;
  atualizar();
}

void BotaoDaConta::atualizar() {
  const catalogue::XtreamAccount* ativa = provedor_ ? provedor_->activeAccount() : nullptr;
  const std::string nome = ativa ? settings::accountDisplayName(*ativa) : std::string();
  if (ativa) avatar_->definir(ativa->avatarIndex(), settings::paletaDoAvatar(ativa->profileColor()));
  else avatar_->definir(0, std::nullopt);
  nome_.set_text(nome);
  nome_.set_visible(largo_ && !nome.empty());
  seta_->set_visible(largo_);
  auto o = opcoes();
  o.semanticLabel = nome;
  definirOpcoes(o);
}

ui_kit::Ponto BotaoDaConta::ancoraDoMenu() {
  int x = 0, y = 0;
  if (auto* topo = get_toplevel(); topo && topo != this)
    translate_coordinates(*topo, get_allocated_width(), get_allocated_height() + core::scaledPx(6), x, y);
  return {double(x), double(y)};
}

// ---- BarraSuperiorDesktop

BarraSuperiorDesktop::BarraSuperiorDesktop(NavegacaoDesktop& navegacao, std::shared_ptr<PreferenciasDesktop> preferencias,
                                           std::unique_ptr<BotaoDeRecarregar> recarregar,
                                           std::unique_ptr<BotaoDaConta> conta)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)),
      navegacao_(navegacao),
      preferencias_(std::move(preferencias)),
      lateral_([this] {
        ui_kit::OpcoesDoBotaoDeIcone o;
        o.icone = "menu_open";
        o.onPressed = [this] {
          if (preferencias_) core::detach(preferencias_->alternarLateral(), "BarraSuperiorDesktop.lateral");
        };
        return o;
      }()),
      voltar_([this] {
        ui_kit::OpcoesDoBotaoDeIcone o;
        o.icone = "arrow_back";
        o.tooltip = comDica(l10n::localizedOr(&l10n::GeneratedMessages::backAction, "Voltar"), "Alt+←");
        o.onPressed = [this] { navegacao_.voltar(); };
        return o;
      }()),
      avancar_([this] {
        ui_kit::OpcoesDoBotaoDeIcone o;
        o.icone = "arrow_forward";
        o.tooltip = comDica(l10n::localizedOr(&l10n::GeneratedMessages::navigateForward, "Avançar"), "Alt+→");
        o.onPressed = [this] { navegacao_.avancar(); };
        return o;
      }()),
      areaDaBusca_(Gtk::ORIENTATION_HORIZONTAL),
      busca_(navegacao),
      recarregar_(std::move(recarregar)),
      conta_(std::move(conta)) {
  set_name("barra_superior");
  set_size_request(-1, core::scaledPx(kAlturaDaBarraSuperior));
  set_margin_start(core::scaledPx(10));
  set_margin_end(core::scaledPx(14));
  lateral_.set_name("botao_da_lateral");
  voltar_.set_name("botao_de_voltar");
  avancar_.set_name("botao_de_avancar");
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&lateral_), static_cast<Gtk::Widget*>(&voltar_),
                         static_cast<Gtk::Widget*>(&avancar_)}) {
    w->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*w, Gtk::PACK_SHRINK);
  }
  busca_.set_halign(Gtk::ALIGN_START);
  busca_.set_margin_start(core::scaledPx(8));
  areaDaBusca_.set_hexpand(true);
  areaDaBusca_.pack_start(busca_, true, true);
  pack_start(areaDaBusca_, true, true);
  pack_start(*recarregar_, Gtk::PACK_SHRINK);
  conta_->set_margin_start(core::scaledPx(6));
  pack_start(*conta_, Gtk::PACK_SHRINK);
  ligacaoDaNavegacao_ = ui_kit::Ligacao(navegacao_, navegacao_.addListener([this] { atualizar(); }));
  if (preferencias_)
    ligacaoDasPreferencias_ = ui_kit::Ligacao(*preferencias_, preferencias_->addListener([this] { atualizar(); }));
  show_all();
  atualizar();
}

void BarraSuperiorDesktop::definirLargura(double larguraLogica) {
  if (larguraLogica == largura_) return;
  largura_ = larguraLogica;
  conta_->definirLargura(larguraLogica);
  atualizar();
}

void BarraSuperiorDesktop::atualizar() {
  const bool preferencia = preferencias_ ? preferencias_->lateralAberta() : true;
  const bool expandida = largura_ > 0 ? lateralExpandida(preferencia, largura_) : preferencia;
  using M = l10n::GeneratedMessages;
  lateral_.definirIcone(expandida ? "menu_open" : "menu",
                        comDica(expandida ? l10n::localizedOr(&M::collapseMenu, "Recolher menu") : l10n::localizedOr(&M::expandMenu, "Expandir menu"),
                                "Ctrl+B"));
  lateral_.definirHabilitado(largura_ <= 0 || botaoDaLateralHabilitado(largura_));
  voltar_.definirHabilitado(navegacao_.podeVoltar());
  avancar_.definirHabilitado(navegacao_.podeAvancar());
}

// ---- CascaDesktop

AmbienteDaCasca& ambientePadraoDaCasca() {
  static AmbienteDaCasca ambiente = [] {
    AmbienteDaCasca a;
    a.confirmarSaida = [](Gtk::Widget* contexto) { return settings::confirmSignOut(contexto); };
    a.mostrarBusca = [](Gtk::Widget* contexto, std::optional<std::string> texto) {
      return browse::showSearchDialog(contexto, texto.value_or(""));
    };
    a.mostrarAtalhos = [](Gtk::Widget* contexto) { return mostrarAjudaDeAtalhos(contexto); };
    a.mostrarSincronizacao = [](Gtk::Widget* contexto) { return abrirDialogoDeSincronizacao(contexto); };
    return a;
  }();
  return ambiente;
}

CascaDesktop::CascaDesktop(ConstrutorDaSecao construtorDaSecao, std::optional<AmbienteDaCasca> ambiente)
    : ambiente_(ambiente ? std::move(*ambiente) : ambientePadraoDaCasca()),
      linha_(Gtk::ORIENTATION_HORIZONTAL),
      coluna_(Gtk::ORIENTATION_VERTICAL) {
  set_name("casca_desktop");
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK);
  set_hexpand(true);
  set_vexpand(true);
  auto& escopo = ui_kit::escopoDe(this);
  navegacao_ = escopo.buscarOuNulo<NavegacaoDesktop>();
  if (!navegacao_) navegacao_ = std::make_shared<NavegacaoDesktop>();
  preferencias_ = escopo.buscarOuNulo<PreferenciasDesktop>();
  acoes_ = escopo.buscarOuNulo<AcoesDesktop>();
  provedor_ = escopo.buscarOuNulo<catalogue::XtreamProvider>();

  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::paleta::fundoDaTela.css() + ";");
  divisoria_.set_size_request(1, -1);
  ui_kit::fundoArredondado(divisoria_, ui_kit::branco(0.06), 0);
  linha_.pack_start(divisoria_, Gtk::PACK_SHRINK);
  construirBarras();
  if (auto* b = core::ScaledAppBinding::instanceOrNull())
    ouvinteDaEscala_ = b->addMetricsListener([this](const core::ViewConfiguration&) { agendarNovaEscala(); });

  // The content navigator: its first route shows the section pages; pages are pushed over it.
  conteudo_.set_hexpand(true);
  conteudo_.set_vexpand(true);
  auto paginas = std::make_unique<PaginasDasSecoes>(*navegacao_, std::move(construtorDaSecao));
  paginas_ = paginas.get();
  conteudo_.empurrar("/", std::move(paginas), ui_kit::TransicaoDaPagina::nenhuma);
  montagem_ = std::make_unique<MontagemDoNavegadorDeConteudo>(*navegacao_, conteudo_);
  coluna_.pack_end(conteudo_, true, true);
  linha_.pack_end(coluna_, true, true);
  add(linha_);
  linha_.show_all();

  signal_key_press_event().connect([this](GdkEventKey* e) { return tratarTecla(e); }, false);
  // After "/" and Escape: the shell's key map, on this subtree only.
  atalhos_ = std::make_unique<AtalhosDaCasca>(*this, executorDaCasca(*navegacao_, acoes_.get(), preferencias_.get()));
  // The side buttons of the mouse, seen before the views under the pointer and left to them.
  gestoDoMouse_ = Gtk::GestureMultiPress::create(*this);
  gestoDoMouse_->set_button(0);
  gestoDoMouse_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  gestoDoMouse_->signal_pressed().connect([this](int, double, double) {
    aplicarBotoesDoMouse(*navegacao_, flagsDoBotaoDoMouse(gestoDoMouse_->get_current_button()));
  });

  if (auto* downloads = library::DownloadsProvider::instance()) {
    auto contar = [this, downloads] { lateral_->definirContagemDeDownloads(int(downloads->activeItems().size())); };
    ligacaoDosDownloads_ = ui_kit::Ligacao(*downloads, downloads->addListener(contar));
    contar();
  }

  // A language change builds the bars and the pages again in the new texts.
  ajustes_ = escopo.buscarOuNulo<core::SettingsProvider>();
  if (ajustes_)
    ligacaoDoIdioma_ = ui_kit::Ligacao(*ajustes_, ajustes_->addListener([this] {
      // After every listener, the localization controller's among them, has run.
      Glib::signal_idle().connect_once(sigc::track_obj([this] { aoMudarDeIdioma(); }, *this), ui_kit::kDepoisDoEvento);
    }));

  navegacao_->hospedeDaBusca = [this] { return openSearchPaletteWithQuery(); };
  preencherAcoes();
}

void CascaDesktop::aoMudarDeIdioma() {
  if (l10n::currentLocalizations() == idiomaDasBarras_) return;
  construirBarras();
  paginas_->reconstruirTodas();
}

CascaDesktop::~CascaDesktop() {
  if (auto* b = core::ScaledAppBinding::instanceOrNull(); b && ouvinteDaEscala_) b->removeMetricsListener(ouvinteDaEscala_);
  ligacaoDoIdioma_.desligar();
  esvaziarAcoes();
  ligacaoDosDownloads_.desligar();
  montagem_.reset();
}

// The bars and the section pages size themselves at the zoom they are built with: a zoom
// change builds them again (their state lives in the providers and the navigation state).
void CascaDesktop::construirBarras() {
  escalaDasBarras_ = core::currentUiScale();
  idiomaDasBarras_ = l10n::currentLocalizations();
  if (lateral_) linha_.remove(*lateral_);
  if (superior_) coluna_.remove(*superior_);
  lateral_ = std::make_unique<BarraLateralDesktop>(*navegacao_, preferencias_);
  linha_.pack_start(*lateral_, Gtk::PACK_SHRINK);
  linha_.reorder_child(*lateral_, 0);
  auto recarregar = std::make_unique<BotaoDeRecarregar>(
      ui_kit::escopoDe(this).buscarOuNulo<content::AtualizacaoDeConteudo>(), acoes_);
  auto conta = std::make_unique<BotaoDaConta>(provedor_, [this](ui_kit::Ponto p) {
    core::detach(abrirMenuDaConta(p), "CascaDesktop.menuDaConta");
  });
  superior_ = std::make_unique<BarraSuperiorDesktop>(*navegacao_, preferencias_, std::move(recarregar), std::move(conta));
  coluna_.pack_start(*superior_, Gtk::PACK_SHRINK);
  if (larguraLogica_ > 0) {
    lateral_->definirLargura(larguraLogica_);
    superior_->definirLargura(larguraLogica_);
  }
  if (auto* downloads = library::DownloadsProvider::instance())
    lateral_->definirContagemDeDownloads(int(downloads->activeItems().size()));
  lateral_->show();
  superior_->show();
}

namespace {
// The shell whose callbacks fill the slots: an outgoing shell freed after the next one was
// built must not empty the newer one's slots.
const CascaDesktop*& cascaDasAcoes() {
  static const CascaDesktop* casca = nullptr;
  return casca;
}
}  // namespace

void CascaDesktop::preencherAcoes() {
  if (!acoes_) return;
  cascaDasAcoes() = this;
  acoes_->definirAbrirConfiguracoesDaConta([this] { navegacao_->abrirConfiguracoesDaConta(); });
  acoes_->definirAbrirAtalhos([this] { return ambiente_.mostrarAtalhos ? ambiente_.mostrarAtalhos(this) : nada(); });
  acoes_->definirRecarregarConteudo([this] {
    if (ambiente_.mostrarSincronizacao) return ambiente_.mostrarSincronizacao(this);
    return atualizarConteudo(ui_kit::escopoDe(this).buscarOuNulo<content::AtualizacaoDeConteudo>(), provedor_);
  });
  acoes_->definirSairDaConta([this] { return ambiente_.confirmarSaida ? ambiente_.confirmarSaida(this) : nada(); });
}

void CascaDesktop::esvaziarAcoes() {
  if (!acoes_ || cascaDasAcoes() != this) return;
  cascaDasAcoes() = nullptr;
  acoes_->definirAbrirConfiguracoesDaConta({});
  acoes_->definirAbrirAtalhos({});
  acoes_->definirRecarregarConteudo({});
  acoes_->definirSairDaConta({});
}

void CascaDesktop::on_map() {
  Gtk::EventBox::on_map();
  if (focoInicial_) return;
  focoInicial_ = true;
  grab_focus();
  // After the first frame: the account's pending Google-link notice, if any.
  Glib::signal_idle().connect_once(
      sigc::track_obj(
          [this] { core::detach(account::showGoogleLinkNotice(this), "CascaDesktop.showGoogleLinkNotice"); }, *this),
      ui_kit::kDepoisDoEvento);
}

void CascaDesktop::on_size_allocate(Gtk::Allocation& a) {
  Gtk::EventBox::on_size_allocate(a);
  const double largura = core::logicalWidthFor(a.get_width());
  const bool outraEscala = std::abs(core::currentUiScale() - escalaDasBarras_) > 1e-9;
  if (largura == larguraLogica_ && !outraEscala) return;
  larguraLogica_ = largura;
  if (outraEscala) agendarNovaEscala();
  // Size requests change after this layout pass, not inside it.
  Glib::signal_idle().connect_once(sigc::track_obj(
                                       [this, largura] {
                                         lateral_->definirLargura(largura);
                                         superior_->definirLargura(largura);
                                       },
                                       *this),
                                   ui_kit::kDepoisDoEvento);
}

void CascaDesktop::agendarNovaEscala() {
  if (novaEscalaAgendada_ || std::abs(core::currentUiScale() - escalaDasBarras_) <= 1e-9) return;
  novaEscalaAgendada_ = true;
  // Before the next layout: built in it at the new zoom, the old widgets would change their size
  // requests inside the pass, and GTK 3 drops the resize the new ones then ask for (the shell
  // stayed blank). After the handler that changed the zoom, which may be a button of a page
  // built again here.
  Glib::signal_idle().connect_once(sigc::track_obj(
                                       [this] {
                                         novaEscalaAgendada_ = false;
                                         if (std::abs(core::currentUiScale() - escalaDasBarras_) <= 1e-9) return;
                                         construirBarras();
                                         paginas_->reconstruirTodas();
                                       },
                                       *this),
                                   ui_kit::kDepoisDoEvento);
}

bool CascaDesktop::tratarTecla(GdkEventKey* evento) {
  if (!evento) return false;
  if (evento->keyval == GDK_KEY_Escape) {
    // Escape is back only while a page is open over the section; else it goes on.
    if (navegacao_->semPaginas()) return false;
    navegacao_->voltar();
    return true;
  }
  const gunichar c = gdk_keyval_to_unicode(evento->keyval);
  if (c != '/') return false;
  const bool controle = (evento->state & GDK_CONTROL_MASK) != 0;
  if (!barraAbreABusca("/", focoEmTexto(*this), controle)) return false;
  navegacao_->abrirBusca();
  return true;
}

core::Task<void> CascaDesktop::openSearchPaletteWithQuery() {
  if (buscaAberta_) co_return;
  buscaAberta_ = true;
  core::LifetimeToken vivo = vivo_.token();
  std::optional<std::string> pendente = navegacao_->buscaPendente.value();
  navegacao_->buscaPendente.setValue(std::nullopt);
  std::exception_ptr falha;
  try {
    auto mostrar = ambiente_.mostrarBusca ? ambiente_.mostrarBusca : semBusca;
    co_await mostrar(this, pendente);
  } catch (...) {
    falha = std::current_exception();
  }
  if (vivo) buscaAberta_ = false;
  if (falha) std::rethrow_exception(falha);
}

core::Task<void> CascaDesktop::abrirMenuDaConta(ui_kit::Ponto posicao) {
  using M = l10n::GeneratedMessages;
  std::optional<std::string> nomeDaConta, email;
  if (const catalogue::XtreamAccount* ativa = provedor_ ? provedor_->activeAccount() : nullptr)
    nomeDaConta = settings::accountDisplayName(*ativa);
  if (auto auth = ui_kit::escopoDe(this).buscarOuNulo<account::AuthProvider>(); auth && auth->user()) {
    auto it = auth->user()->find("email");
    if (it != auth->user()->end() && it->second.is<std::string>()) email = it->second.asString();
  }
  const CabecalhoDoMenuDaConta cabecalho = cabecalhoDoMenuDaConta(nomeDaConta, email);
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  itens.push_back(ui_kit::ItemDeMenuDesktop::secao(cabecalho.titulo));
  if (cabecalho.email) itens.push_back(ui_kit::ItemDeMenuDesktop::secao(*cabecalho.email));
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  auto acoes = acoes_;
  auto item = [](std::string rotulo, std::string icone, std::function<void()> acao) {
    ui_kit::ItemDeMenuDesktop i;
    i.rotulo = std::move(rotulo);
    i.icone = std::move(icone);
    i.acao = std::move(acao);
    return i;
  };
  itens.push_back(item(l10n::localizedOr(&M::switchProfile, "Trocar de perfil"), "switch_account_outlined", [acoes] {
    if (acoes) acoes->trocarLista();
  }));
  itens.push_back(item(l10n::localizedOr(&M::accountSettingsEntry, "Configurações da conta"), "manage_accounts_outlined", [acoes] {
    if (acoes) acoes->abrirConfiguracoesDaConta();
  }));
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  auto atalhos = item(l10n::localizedOr(&M::keyboardShortcutsTitle, "Atalhos de teclado"), "keyboard_alt_outlined", [acoes] {
    if (acoes) core::detach(acoes->abrirAtalhos(), "menuDaConta.atalhos");
  });
  atalhos.dicaDeAtalho = "Ctrl+/";
  itens.push_back(std::move(atalhos));
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  auto sair = item(l10n::localizedOr(&M::signOutAction, "Sair"), "logout_rounded", [acoes] {
    if (acoes) core::detach(acoes->sairDaConta(), "menuDaConta.sair");
  });
  sair.destrutivo = true;
  itens.push_back(std::move(sair));
  ui_kit::Alinhamento alinhamento;
  alinhamento.x = 1;  // opens to the left of the anchor
  alinhamento.y = -1;  // and downwards
  co_await ui_kit::showContextMenu(this, std::move(itens), posicao, 260, alinhamento);
}

}  // namespace narvo::shell
