// The account, appearance and language tabs, and the rebuilding page they share.
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "app/account/auth_provider.hpp"
#include "app/account/ui/dialogos_da_conta.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/settings/ui/secoes_das_abas.hpp"
#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/logo_circular.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

// The focused widget's name inside `raiz`, if any.
std::string focoNaSecao(Gtk::Widget& raiz) {
  // get_toplevel() gives the topmost ancestor, which is not a window while the page is still
  // outside one; the checked cast turns that case into an empty name.
  auto* janela = dynamic_cast<Gtk::Window*>(raiz.get_toplevel());
  Gtk::Widget* foco = janela ? janela->get_focus() : nullptr;
  // Focus held elsewhere in the window also gives an empty name, so a rebuild caused by a
  // notification does not pull it into this page.
  if (!foco || !foco->is_ancestor(raiz)) return {};
  return foco->get_name();
}

// Searches depth-first, parent before children, and returns the first match. Controls that should
// get the focus back therefore need a name that is unique within the page and the same from one
// build to the next.
Gtk::Widget* acharNaSecao(Gtk::Widget* w, const std::string& nome) {
  if (!w) return nullptr;
  if (w->get_name() == nome) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* a = acharNaSecao(f, nome)) return a;
  return nullptr;
}

}  // namespace

// Falls back to Brazilian Portuguese when no localization is current. The section constructors
// already call it for their subtitles, before any widget of the page exists.
l10n::AppLocalizationsPtr textosDasAbas() {
  auto t = l10n::currentLocalizations();
  return t ? t : l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR"));
}

// The row is managed, so the container it is added to owns it. The name set here is what
// acharNaSecao() looks for after a rebuild.
SettingsRow* linhaDasAbas(const std::string& nome, OpcoesDaLinha o) {
  auto* linha = Gtk::make_managed<SettingsRow>(std::move(o));
  linha->set_name(nome);
  return linha;
}

SettingsSwitch* interruptorDasAbas(const std::string& nome, bool valor, std::function<void(bool)> mudar,
                                   std::string rotulo) {
  auto* s = Gtk::make_managed<SettingsSwitch>(valor, std::move(mudar), std::move(rotulo));
  s->set_name(nome);
  return s;
}

// ---- RebuildableSection ------------------------------------------------------------------------

RebuildableSection::RebuildableSection(AbaDeConfiguracoes aba, std::optional<std::string> subtitulo)
    : SettingsPage(legendaDaAba(aba), std::move(subtitulo)) {
  set_name(nomeDaSecao(aba));
}

// Runs after the derived section's own members are gone. Revoking here marks the tokens handed out
// by vida(), which is how a step still in flight learns that the page has ended.
RebuildableSection::~RebuildableSection() { vida_.revoke(); }

// The listener captures the page, so its connection is kept in ligacoes_ and goes away with it. A
// null notifier is ignored, which lets sections pass optional dependencies without checking them.
void RebuildableSection::ouvir(core::ChangeNotifier* notificador) {
  if (!notificador) return;
  ligacoes_.emplace_back(*notificador, notificador->addListener([this] { reconstruir(); }));
}

// The focused name must be read before limpar() removes the widget that holds it. Pointers to
// controls of the previous build are stale after this call. For example, with "zoom_mais" focused,
// a zoom change builds a new button of that name and the focus moves to it.
void RebuildableSection::reconstruir() {
  const std::string foco = focoNaSecao(*this);
  limpar();
  construir();
  // GTK 3 widgets start hidden, so the new ones are shown before one of them is asked to take the
  // focus.
  show_all_children();
  if (foco.empty()) return;
  // A control that the new build no longer contains is not found, and the focus is then left as it
  // is.
  if (auto* w = acharNaSecao(&conteudo(), foco)) w->grab_focus();
}

// ---- AccountSection -----------------------------------------------------------------------------

AccountSection::AccountSection(std::shared_ptr<account::AuthProvider> auth, std::shared_ptr<shell::AcoesDesktop> acoes)
    : RebuildableSection(AbaDeConfiguracoes::conta, std::nullopt), auth_(std::move(auth)), acoes_(std::move(acoes)) {
  ouvir(auth_.get());
  // The first build happens here and not in the base constructor, where the virtual call could not
  // reach this class's construir(). The members it reads are already set by now.
  reconstruir();
}

void AccountSection::construir() {
  auto t = textosDasAbas();
  // Null both without a provider and without a signed-in user; the name and email helpers receive
  // that null. The pointer is used only during this build and is not captured by a handler.
  const engine::EncodableMap* usuario = auth_ && auth_->user() ? &*auth_->user() : nullptr;

  auto* cartao = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(16));
  cartao->set_name("cartao_da_conta");
  ui_kit::estiloProprio(*cartao, "background-color: " + ui_kit::branco(0.04).css() + "; border: " + medidaCss(1) +
                                     " solid " + ui_kit::branco(0.06).css() + "; border-radius: " + medidaCss(14) +
                                     "; padding: " + medidaCss(18) + ";");
  auto* logo = Gtk::make_managed<ui_kit::LogoCircular>(64);
  logo->set_valign(Gtk::ALIGN_CENTER);
  cartao->pack_start(*logo, Gtk::PACK_SHRINK);
  auto* textos = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
  textos->set_valign(Gtk::ALIGN_CENTER);
  auto* nome = ui_kit::rotuloComEstilo(nomeDeExibicaoDoUsuario(usuario), pal::textoClaro, 20, 700);
  nome->set_name("nome_da_conta");
  nome->set_lines(2);
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  nome->set_xalign(0);
  textos->pack_start(*nome, Gtk::PACK_SHRINK);
  const std::string email = emailDoUsuario(usuario);
  // Without an email the label is left out altogether, and the vertically centred box holds the
  // name alone.
  if (!email.empty()) {
    auto* rotulo = ui_kit::rotuloComEstilo(email, pal::textoApagado, 14);
    rotulo->set_name("email_da_conta");
    rotulo->set_lines(2);
    rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
    rotulo->set_xalign(0);
    textos->pack_start(*rotulo, Gtk::PACK_SHRINK);
  }
  cartao->pack_start(*textos, Gtk::PACK_EXPAND_WIDGET);
  adicionar(cartao);

  // The row exists only while the confirmation is pending. It comes and goes through the rebuild
  // that a notification from auth_ starts.
  if (auth_ && auth_->isEmailConfirmationPending()) {
    auto* grupo = Gtk::make_managed<SettingsGroup>();
    OpcoesDaLinha o;
    o.title = t->confirmEmailTitle();
    o.subtitle = t->confirmEmailToFinishSignUp();
    o.icon = "mark_email_unread";
    o.accent = ui_kit::hex(0xF5A524);
    o.showChevron = true;
    o.onTap = [this] { core::detach(account::dialogoDeVerificarEmail(this), "AccountSection.confirmEmail"); };
    grupo->adicionarLinha(linhaDasAbas("linha_confirmar_email", std::move(o)));
    adicionar(grupo);
  }

  auto* sair = Gtk::make_managed<SettingsGroup>();
  OpcoesDaLinha o;
  o.title = t->signOutAction();
  o.subtitle = t->signInAgainOnThisComputer();
  o.icon = "logout";
  o.destructive = true;
  // The handler holds its own reference to the actions object and uses nothing of the page.
  // Without that object the row is still shown, but a tap does nothing.
  o.onTap = [acoes = acoes_] {
    if (acoes) core::detach(acoes->sairDaConta(), "AccountSection.signOut");
  };
  sair->adicionarLinha(linhaDasAbas("linha_sair", std::move(o)));
  adicionar(sair);
}

// ---- AppearanceSection --------------------------------------------------------------------------

AppearanceSection::AppearanceSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                                     std::shared_ptr<core::SettingsProvider> ajustes)
    : RebuildableSection(AbaDeConfiguracoes::aparencia, textosDasAbas()->appearanceSectionSubtitle()),
      desktop_(std::move(desktop)),
      ajustes_(std::move(ajustes)) {
  // Both objects feed this page, so a change in either rebuilds all of its groups.
  ouvir(desktop_.get());
  ouvir(ajustes_.get());
  reconstruir();
}

// The order dropdowns built in construir() store their choice through here. Without a settings
// provider the call does nothing.
void AppearanceSection::setCategoryOrder(core::CatalogoDasCategorias catalogo, core::OrdemDasCategorias ordem) {
  if (ajustes_) ajustes_->definirOrdemDasCategorias(catalogo, ordem);
}

// The groups depend on different objects: zoom, side menu and grid need desktop_, the carousel row
// needs both objects because it sits in that same group, and the category orders need only
// ajustes_. With neither object the page has no groups.
void AppearanceSection::construir() {
  auto t = textosDasAbas();
  // A local copy of the shared pointer, so that the handlers below keep the preferences alive by
  // themselves instead of reaching through the page.
  auto d = desktop_;
  if (d) {
    auto* grupo = Gtk::make_managed<SettingsGroup>();
    const double zoom = d->zoom();
    // Each flag decides whether its button gets a handler. The buttons are packed in every case,
    // so the row keeps its layout, and the flags are worked out again when a zoom change rebuilds
    // the page.
    const BotoesDoZoom botoes = botoesDoZoom(zoom);
    auto* zoomBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(4));
    ui_kit::IconButtonOptions menos;
    menos.icone = "remove";
    menos.tooltip = "Ctrl \u2212";
    if (botoes.diminuir) menos.onPressed = [d] { core::detach(d->diminuirZoom(), "AppearanceSection.zoomOut"); };
    auto* bMenos = Gtk::make_managed<ui_kit::BotaoDeIconeDesktop>(std::move(menos));
    bMenos->set_name("zoom_menos");
    zoomBox->pack_start(*bMenos, Gtk::PACK_SHRINK);
    // Tabular figures in a fixed box: the buttons around it stay put as the value changes.
    auto* valor = Gtk::make_managed<Gtk::Label>();
    // The zoom text is inserted as Pango markup without escaping, so textoDoZoom() must not return
    // characters such as & or <.
    valor->set_markup("<span font_features=\"tnum\">" + textoDoZoom(zoom) + "</span>");
    valor->set_name("zoom_valor");
    ui_kit::estiloDoTexto(*valor, pal::textoClaro, 14, 600);
    valor->set_size_request(scaledPx(58), -1);
    valor->set_xalign(0.5);
    zoomBox->pack_start(*valor, Gtk::PACK_SHRINK);
    ui_kit::IconButtonOptions mais;
    mais.icone = "add";
    mais.tooltip = "Ctrl +";
    if (botoes.aumentar) mais.onPressed = [d] { core::detach(d->aumentarZoom(), "AppearanceSection.zoomIn"); };
    auto* bMais = Gtk::make_managed<ui_kit::BotaoDeIconeDesktop>(std::move(mais));
    bMais->set_name("zoom_mais");
    zoomBox->pack_start(*bMais, Gtk::PACK_SHRINK);
    ui_kit::ButtonOptions padrao;
    padrao.rotulo = t->resetLayoutLabel();
    padrao.variante = ui_kit::VarianteDoBotao::secundario;
    padrao.compacto = true;
    if (botoes.padrao) padrao.onPressed = [d] { core::detach(d->zoomPadrao(), "AppearanceSection.zoomReset"); };
    auto* bPadrao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(padrao));
    bPadrao->set_name("zoom_padrao");
    bPadrao->set_margin_start(scaledPx(8));
    bPadrao->set_valign(Gtk::ALIGN_CENTER);
    zoomBox->pack_start(*bPadrao, Gtk::PACK_SHRINK);
    OpcoesDaLinha oz;
    oz.title = t->interfaceZoom();
    oz.subtitle = t->interfaceZoomHint();
    oz.icon = "zoom_in";
    oz.trailing = zoomBox;
    oz.stackTrailingWhenNarrow = true;
    grupo->adicionarLinha(linhaDasAbas("linha_zoom", std::move(oz)));

    OpcoesDaLinha ol;
    ol.title = t->keepSideMenuOpen();
    ol.subtitle = t->sidebarSwitchHint();
    ol.icon = "view_sidebar";
    // The title doubles as the switch's label and must be read here, before ol is moved into the
    // row further down. The switch hands over the value it wants stored.
    ol.trailing = interruptorDasAbas(
        "interruptor_lateral", d->lateralAberta(),
        [d](bool v) { core::detach(d->definirLateralAberta(v), "AppearanceSection.sidebar"); }, ol.title);
    // A tap on the row carries no value, so it asks for a toggle, while the switch sets an
    // explicit state.
    ol.onTap = [d] { core::detach(d->alternarLateral(), "AppearanceSection.sidebar"); };
    grupo->adicionarLinha(linhaDasAbas("linha_lateral", std::move(ol)));

    OpcoesDaLinha og;
    og.title = t->compactGrid();
    og.subtitle = t->compactGridHint();
    og.icon = "grid_view";
    og.trailing = interruptorDasAbas(
        "interruptor_grade", d->gradeCompacta(),
        [d](bool v) { core::detach(d->definirGradeCompacta(v), "AppearanceSection.grid"); }, og.title);
    // The state is read at the time of the tap, not captured at build time: a grid that is not
    // compact then gives !false, so true is stored.
    og.onTap = [d] { core::detach(d->definirGradeCompacta(!d->gradeCompacta()), "AppearanceSection.grid"); };
    grupo->adicionarLinha(linhaDasAbas("linha_grade", std::move(og)));

    // The copy is what the two handlers capture, so they do not depend on the page's member.
    if (auto a = ajustes_) {
      OpcoesDaLinha oc;
      oc.title = t->hideFeaturedCarouselOption();
      oc.subtitle = t->featuredCarouselSwitchHint();
      oc.icon = "view_carousel";
      oc.trailing = interruptorDasAbas(
          "interruptor_carrossel", a->hideFeaturedCarousel(), [a](bool v) { a->setHideFeaturedCarousel(v); }, oc.title);
      oc.onTap = [a] { a->setHideFeaturedCarousel(!a->hideFeaturedCarousel()); };
      grupo->adicionarLinha(linhaDasAbas("linha_carrossel", std::move(oc)));
    }
    adicionar(grupo);
  }

  if (ajustes_) {
    auto* ordem = Gtk::make_managed<SettingsGroup>(t->categoryOrderTitle(), t->categoryOrderPinnedNote());
    // Built once and passed to all three dropdowns as an lvalue, so the list is still intact for
    // the next catalogue.
    std::vector<DropdownOption<core::OrdemDasCategorias>> opcoes;
    for (auto o : kOrdensDasCategorias) opcoes.push_back({o, legendaDaOrdem(o)});
    using C = core::CatalogoDasCategorias;
    for (C catalogo : {C::filmes, C::series, C::aoVivo}) {
      // The catalogue is captured by value, which ties each dropdown to its own one after the loop
      // variable has moved on.
      auto* seletor = Gtk::make_managed<SettingsDropdown<core::OrdemDasCategorias>>(
          ajustes_->ordemDasCategorias(catalogo), opcoes,
          [this, catalogo](const core::OrdemDasCategorias& o) { setCategoryOrder(catalogo, o); });
      // Derived from the catalogue so that each dropdown and row has its own name: a catalogue
      // called x gives "ordem_x" for the dropdown and "linha_ordem_x" for its row.
      const std::string nome = "ordem_" + std::string(core::name(catalogo));
      seletor->set_name(nome);
      OpcoesDaLinha o;
      o.title = legendaDoCatalogo(catalogo);
      o.trailing = seletor;
      o.stackTrailingWhenNarrow = true;
      ordem->adicionarLinha(linhaDasAbas("linha_" + nome, std::move(o)));
    }
    adicionar(ordem);
  }
}

// ---- LanguageSection ----------------------------------------------------------------------------

TileDeIdioma::TileDeIdioma(const l10n::UiLanguage& idioma, bool selecionado, std::function<void()> escolher)
    : selecionado_(selecionado), linha_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(10)) {
  // The language code does not change with the interface language, so the focus finds the same
  // tile again after the rebuild that a language change causes.
  set_name("idioma_" + idioma.code);
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(escolher);
  o.semanticLabel = rotuloDoIdioma(idioma);
  o.cursor = "pointer";
  definirOpcoes(std::move(o));
  definirAnel({.raio = 12});
  set_size_request(-1, scaledPx(52));
  rotulo_.set_text(rotuloDoIdioma(idioma));
  rotulo_.set_name("rotulo_do_idioma");
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_lines(1);
  rotulo_.set_xalign(0);
  rotulo_.set_hexpand(true);
  // The label runs in its own direction; the tile's layout stays left-to-right.
  rotulo_.set_direction(idioma.isRtl ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
  ui_kit::estiloDoTexto(rotulo_, selecionado ? pal::textoClaro : pal::textoSuave, 15, selecionado ? 700 : 500);
  linha_.pack_start(rotulo_, Gtk::PACK_EXPAND_WIDGET);
  check_ = ui_kit::criarIcone("check_circle", 20);
  ui_kit::estiloDoTexto(*check_, pal::verdeDeSucesso);
  // The check is made transparent rather than hidden: it keeps its space, so labels get the same
  // width in selected and unselected tiles, and show_all_children() cannot reveal it by mistake.
  check_->set_opacity(selecionado ? 1.0 : 0.0);
  linha_.pack_start(*check_, Gtk::PACK_SHRINK);
  add(linha_);
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
}

// Selection takes precedence over hover and focus. A selected tile keeps a 0.10 background even
// when hovered; an unselected one goes from 0.035 to 0.07. Border strength and thickness depend on
// selection alone.
void TileDeIdioma::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  const double fundo = selecionado_ ? 0.10 : (e.hovered || e.focused ? 0.07 : 0.035);
  const double borda = selecionado_ ? 0.42 : 0.08;
  const double espessura = selecionado_ ? 1.5 : 1.0;
  ui_kit::estiloProprio(linha_, "background-color: " + ui_kit::branco(fundo).css() + "; border: " + medidaCss(espessura) +
                                    " solid " + ui_kit::branco(borda).css() + "; border-radius: " + medidaCss(12) +
                                    "; padding: 0 " + medidaCss(14) + " 0 " + medidaCss(16) + ";");
}

GradeDeIdiomas::GradeDeIdiomas(std::vector<TileDeIdioma*> tiles) : tiles_(std::move(tiles)) {
  set_name("grade_de_idiomas");
  set_row_spacing(scaledPx(kEspacoEntreIdiomas));
  set_column_spacing(scaledPx(kEspacoEntreIdiomas));
  set_column_homogeneous(true);
  // The width is unknown until the first allocation, so the grid starts with one column and
  // on_size_allocate() corrects it.
  dispor(1);
}

// A re-packing still pending must not run on a grid that is gone (the page rebuilt on the
// language change the grid's own tile made, say).
GradeDeIdiomas::~GradeDeIdiomas() { pendente_.disconnect(); }

void GradeDeIdiomas::dispor(int colunas) {
  // Recorded so that the next allocation can tell whether the layout already matches its width.
  colunas_ = colunas;
  for (auto* t : tiles_)
    if (t->get_parent()) remove(*t);
  // Fills row by row, so colunas must be at least 1. With two columns, tile 3 lands in column 3 %
  // 2 = 1 and row 3 / 2 = 1.
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    attach(*tiles_[i], static_cast<int>(i) % colunas, static_cast<int>(i) / colunas);
}

void GradeDeIdiomas::on_size_allocate(Gtk::Allocation& a) {
  const int colunas = gradeDosIdiomas(core::logicalWidthFor(a.get_width())).colunas;
  Gtk::Grid::on_size_allocate(a);
  // The equality test ends the cycle of re-packing and allocation. A different width that arrives
  // while a re-packing is queued adds no second one; the allocation that follows the re-packing
  // compares again.
  if (colunas == colunas_ || pendente_.connected()) return;
  // Re-packing during an allocation would re-enter it: on the next idle turn.
  pendente_ = Glib::signal_idle().connect(
      [this, colunas] {
        dispor(colunas);
        show_all_children();
        // Returning false makes the callback run once. The connection then counts as disconnected,
        // which allows a later width change to queue another.
        return false;
      },
      ui_kit::kAfterEventPriority);
}

LanguageSection::LanguageSection(std::shared_ptr<core::SettingsProvider> ajustes)
    : RebuildableSection(AbaDeConfiguracoes::idioma, textosDasAbas()->languageSectionSubtitle()),
      ajustes_(std::move(ajustes)) {
  ouvir(ajustes_.get());
  reconstruir();
}

void LanguageSection::construir() {
  std::vector<TileDeIdioma*> tiles;
  // Without settings the "auto" code is taken as the current one. If no language in the list has
  // the current code, no tile is marked.
  const std::string atual = ajustes_ ? ajustes_->languageCode() : "auto";
  for (const auto& idioma : l10n::uiLanguages()) {
    auto a = ajustes_;
    const std::string codigo = idioma.code;
    // The callback outlives the loop, so it holds copies of the code and the settings pointer
    // instead of the loop's reference.
    tiles.push_back(Gtk::make_managed<TileDeIdioma>(idioma, idioma.code == atual, [a, codigo] {
      if (a) a->setLanguageCode(codigo);
    }));
  }
  // Each rebuild creates a new grid and replaces this pointer, so callers of grade() should read
  // it again rather than keep it.
  grade_ = Gtk::make_managed<GradeDeIdiomas>(std::move(tiles));
  adicionar(grade_);
}

}  // namespace narvo::settings
