#include "app/frame/ui/casca_desktop.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/account/auth_provider.hpp"
#include "app/account/ui/dialogos_da_conta.hpp"
#include "app/browse/ui/search_screen.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/sources_screen.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/foco_de_reserva.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace {

core::Task<void> nada() { co_return; }

// Without the content-sync dialog the reload runs the refresh itself.
core::Task<void> atualizarConteudo(std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao,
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


// ---- CascaDesktop

ShellEnvironment& ambientePadraoDaCasca() {
  static ShellEnvironment ambiente = [] {
    ShellEnvironment a;
    a.confirmSignOut = [](Gtk::Widget* contexto) { return settings::confirmSignOut(contexto); };
    a.showSearch = [](Gtk::Widget* contexto, std::optional<std::string> texto) {
      return browse::showSearchDialog(contexto, texto.value_or(""));
    };
    a.showShortcuts = [](Gtk::Widget* contexto) { return shell::mostrarAjudaDeAtalhos(contexto); };
    a.showSync = [](Gtk::Widget* contexto) { return abrirDialogoDeSincronizacao(contexto); };
    return a;
  }();
  return ambiente;
}

CascaDesktop::CascaDesktop(ConstrutorDaSecao construtorDaSecao, std::optional<ShellEnvironment> ambiente)
    : ambiente_(ambiente ? std::move(*ambiente) : ambientePadraoDaCasca()),
      linha_(Gtk::ORIENTATION_HORIZONTAL),
      coluna_(Gtk::ORIENTATION_VERTICAL) {
  set_name("casca_desktop");
  ui_kit::usarFocoDeReserva(*this);
  add_events(Gdk::BUTTON_PRESS_MASK);
  set_hexpand(true);
  set_vexpand(true);
  auto& escopo = ui_kit::scopeOf(this);
  navegacao_ = escopo.findOrNull<shell::NavegacaoDesktop>();
  if (!navegacao_) navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
  preferencias_ = escopo.findOrNull<shell::PreferenciasDesktop>();
  acoes_ = escopo.findOrNull<shell::AcoesDesktop>();
  provedor_ = escopo.findOrNull<catalogue::XtreamProvider>();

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
  conteudo_.push("/", std::move(paginas), ui_kit::PageTransition::none);
  montagem_ = std::make_unique<shell::ContentNavigatorMount>(*navegacao_, conteudo_);
  coluna_.pack_end(conteudo_, true, true);
  linha_.pack_end(coluna_, true, true);
  add(linha_);
  linha_.show_all();

  signal_key_press_event().connect([this](GdkEventKey* e) { return tratarTecla(e); }, false);
  // After "/" and Escape: the shell's key map, on this subtree only.
  atalhos_ = std::make_unique<ShellShortcuts>(*this, executorDaCasca(*navegacao_, acoes_.get(), preferencias_.get()));
  // The side buttons of the mouse, seen before the views under the pointer and left to them.
  gestoDoMouse_ = Gtk::GestureMultiPress::create(*this);
  gestoDoMouse_->set_button(0);
  gestoDoMouse_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  gestoDoMouse_->signal_pressed().connect([this](int, double, double) {
    aplicarBotoesDoMouse(*navegacao_, flagsDoBotaoDoMouse(gestoDoMouse_->get_current_button()));
  });

  if (auto* downloads = library::DownloadsProvider::instance()) {
    auto contar = [this, downloads] { lateral_->definirContagemDeDownloads(int(downloads->activeItems().size())); };
    ligacaoDosDownloads_ = ui_kit::NotifierConnection(*downloads, downloads->addListener(contar));
    contar();
  }
  // A download that fails while the user is elsewhere in the shell still says why.
  filaDoEscopo_ = escopo.findOrNull<library::DownloadsProvider>();
  filaDasMensagens_ = filaDoEscopo_ ? filaDoEscopo_.get() : library::DownloadsProvider::instance();
  if (filaDasMensagens_)
    ouvinteDasMensagens_ =
        filaDasMensagens_->listenToMessages([](const std::string& texto) { library::showDownloadError(texto); });

  // A language change builds the bars and the pages again in the new texts.
  ajustes_ = escopo.findOrNull<core::SettingsProvider>();
  if (ajustes_)
    ligacaoDoIdioma_ = ui_kit::NotifierConnection(*ajustes_, ajustes_->addListener([this] {
      // After every listener, the localization controller's among them, has run.
      Glib::signal_idle().connect_once(sigc::track_obj([this] { aoMudarDeIdioma(); }, *this), ui_kit::kAfterEventPriority);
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
  ligacaoDoIdioma_.disconnect();
  esvaziarAcoes();
  ligacaoDosDownloads_.disconnect();
  // The process's queue may have been replaced since (tests do); the scope's one is held.
  if (filaDasMensagens_ && (filaDoEscopo_ || filaDasMensagens_ == library::DownloadsProvider::instance()))
    filaDasMensagens_->stopListeningToMessages(ouvinteDasMensagens_);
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
      ui_kit::scopeOf(this).findOrNull<catalogue_data::AtualizacaoDeConteudo>(), acoes_);
  auto conta = std::make_unique<BotaoDaConta>(provedor_, [this](ui_kit::Ponto p) {
    core::detach(abrirMenuDaConta(p), "CascaDesktop.menuDaConta");
  });
  superior_ = std::make_unique<BarraSuperiorDesktop>(*navegacao_, preferencias_, std::move(recarregar), std::move(conta));
  coluna_.pack_start(*superior_, Gtk::PACK_SHRINK);
  // The width the shell has now, read at the zoom the bars are built for.
  if (get_allocated_width() > 1) larguraLogica_ = core::logicalWidthFor(get_allocated_width());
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
  acoes_->definirAbrirAtalhos([this] { return ambiente_.showShortcuts ? ambiente_.showShortcuts(this) : nada(); });
  acoes_->definirRecarregarConteudo([this] {
    if (ambiente_.showSync) return ambiente_.showSync(this);
    return atualizarConteudo(ui_kit::scopeOf(this).findOrNull<catalogue_data::AtualizacaoDeConteudo>(), provedor_);
  });
  acoes_->definirSairDaConta([this] { return ambiente_.confirmSignOut ? ambiente_.confirmSignOut(this) : nada(); });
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
  ui_kit::tomarFocoDeReserva(*this);
  // After the first frame: the account's pending Google-link notice, if any.
  Glib::signal_idle().connect_once(
      sigc::track_obj(
          [this] { core::detach(account::showGoogleLinkNotice(this), "CascaDesktop.showGoogleLinkNotice"); }, *this),
      ui_kit::kAfterEventPriority);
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
                                   ui_kit::kAfterEventPriority);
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
                                   ui_kit::kAfterEventPriority);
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
    auto mostrar = ambiente_.showSearch ? ambiente_.showSearch : semBusca;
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
  if (auto auth = ui_kit::scopeOf(this).findOrNull<account::AuthProvider>(); auth && auth->user()) {
    auto it = auth->user()->find("email");
    if (it != auth->user()->end() && it->second.is<std::string>()) email = it->second.asString();
  }
  const AccountMenuHeader cabecalho = cabecalhoDoMenuDaConta(nomeDaConta, email);
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  itens.push_back(ui_kit::ItemDeMenuDesktop::secao(cabecalho.title));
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

}  // namespace narvo::frame
