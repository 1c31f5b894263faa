/*
 * Builds the desktop frame, which stacks the title bar over a gate holding the root navigator, and
 * the signed-in gate that picks a view for the state of the account list. The frame connects the
 * services to what is shown: language, zoom, window shortcuts, the close guard, the update prompt
 * and its dialog. Callbacks given to the window and to the shared actions are withdrawn in the
 * destructor. PortaoDaCasca reads the provider on each notification and keeps its view while the
 * resulting key stays the same.
 */
#include <string>
#include <tuple>
#include <utility>

#include "app/frame/ui/aplicativo_desktop.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "app/account/ui/portao_de_conta.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/frame/ui/dialogo_de_atualizacao_do_app.hpp"
#include "app/frame/ui/shell_shortcuts.hpp"
#include "app/frame/ui/tela_de_abertura.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/shell/guarda_de_fechamento.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/painel_de_atualizacao.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/kit_texts.hpp"
#include "app/ui_kit/linear_scale.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::frame {

using M = l10n::GeneratedMessages;

namespace {
// Every language, Arabic and Urdu included, is laid out left to right; the toolkit's own
// binding would follow the script.
void forcarEsquerdaParaDireita() { gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR); }

// Whether the check left an update on offer (the screen's notice shows otherwise).
core::Task<bool> verificarPeloPainel(std::shared_ptr<shell::PainelDeAtualizacao> painel) {
  co_await painel->verificarAgora();
  co_return !painel->mostrarMensagem();
}

// The kit's few texts follow the interface language (the kit has no catalogue of its own).
void aplicarTextosDoKit(const l10n::AppLocalizationsPtr& t) {
  if (!t) return;
  ui_kit::KitTexts k;
  k.cancel = t->cancelAction();
  k.close = t->closeAction();
  k.clear = t->clearAction();
  k.showPassword = t->showPassword();
  k.hidePassword = t->hidePassword();
  ui_kit::definirTextosDoKit(std::move(k));
}
}  // namespace

// Null actions or services are replaced by empty objects, so those two pointers need no test
// below, but each service inside may still be null. The dialog opener is completed before the
// actions, the forced-update screen and the prompt take it.
AplicativoDesktop::AplicativoDesktop(std::shared_ptr<shell::AcoesDesktop> acoes, std::shared_ptr<bootstrap::AppServices> servicos,
                                     AppEnvironment ambiente)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      acoes_(acoes ? std::move(acoes) : std::make_shared<shell::AcoesDesktop>()),
      servicos_(servicos ? std::move(servicos) : std::make_shared<bootstrap::AppServices>()),
      ambiente_(std::move(ambiente)),
      janela_(ambiente_.window ? *ambiente_.window : shell::JanelaDesktop::instance()),
      barra_(shell::kTituloDaJanela) {
  set_name("aplicativo-desktop");
  localizacao_ = servicos_->settingsProvider
                     ? std::make_unique<l10n::LocalizationController>(*servicos_->settingsProvider)
                     : std::make_unique<l10n::LocalizationController>(std::string("auto"));
  textosDoToolkit_ = std::make_unique<l10n::ToolkitLocaleBinding>(*localizacao_);
  // After the toolkit binding, which listens first.
  forcarEsquerdaParaDireita();
  set_direction(Gtk::TEXT_DIR_LTR);
  aplicarTextosDoKit(localizacao_->localizations());
  ligacaoDoIdioma_ = ui_kit::NotifierConnection(*localizacao_, localizacao_->addListener([this] {
    forcarEsquerdaParaDireita();
    aplicarTextosDoKit(localizacao_->localizations());
  }));

  // The home view is the account gate; the frame hands it the splash and the signed-in view
  // (the main shell takes that place when it joins).
  account::ConstrutoresDoPortao construtores;
  construtores.abertura = [] { return std::make_unique<TelaDeAbertura>(); };
  construtores.conta = [](std::shared_ptr<shell::AcoesDesktop> acoes) { return std::make_unique<PortaoDaCasca>(std::move(acoes)); };
  navegador_.push("inicio", std::make_unique<account::PortaoDeConta>(acoes_, std::move(construtores)),
                  ui_kit::PageTransition::none);

  // The update dialog over the view that shows: the forced-update screen's own navigator while
  // it stands in front, else the root navigator.
  if (!ambiente_.mostrarDialogoDeAtualizacao && servicos_->atualizacaoDoApp)
    ambiente_.mostrarDialogoDeAtualizacao = [this, atualizacao = servicos_->atualizacaoDoApp] {
      UpdateDialogOptions opcoes;
      opcoes.exit = [this] { return janela_.aoPedirFechamento(); };
      return mostrarDialogoDeAtualizacaoEm(navegadorVisivel(), atualizacao, std::move(opcoes));
    };
  // The settings' update row opens the same dialog.
  acoes_->definirMostrarAtualizacao(ambiente_.mostrarDialogoDeAtualizacao);
  BuildExigido& exigida = ambiente_.requiredBuild ? *ambiente_.requiredBuild : core::VersaoExigida::instance().exigida();
  // The screen is built on demand by construirTelaObrigatoria, which reads localizacao_ and the
  // dialog opener; both are set by now.
  portao_ = std::make_unique<PortaoDeAtualizacaoObrigatoria>(navegador_, [this] { return construirTelaObrigatoria(); },
                                                             exigida);
  pack_start(barra_, Gtk::PACK_SHRINK);
  pack_start(*portao_, Gtk::PACK_EXPAND_WIDGET);
  navegador_.show_all();
  portao_->show();

  if (servicos_->preferenciasDesktop) {
    zoomAplicado_ = servicos_->preferenciasDesktop->zoom();
    auto* prefs = servicos_->preferenciasDesktop.get();
    ligacaoDasPreferencias_ = ui_kit::NotifierConnection(*prefs, prefs->addListener([this] { aoMudarPreferencias(); }));
  } else {
    zoomAplicado_ = core::currentUiScale();
  }

  // The frame has no window while it is being built, so the key handler is attached when it enters
  // one.
  signal_hierarchy_changed().connect(sigc::mem_fun(*this, &AplicativoDesktop::aoMudarDeJanela));
  core::detach(janela_.definirTitulo(shell::kTituloDaJanela), "AplicativoDesktop");

  // The close guard first, then the update prompt (the update service joins later).
  janela_.definirGuardaDeFechamento([this, montado = montado_.token()] {
    // A new source is assembled for each close request. Its callbacks test the token before they
    // touch members, because the frame may be destroyed while the decision is still waiting.
    shell::CloseSource fonte;
    fonte.mounted = [montado] { return montado.alive(); };
    fonte.activeDownloads = [] {
      library::DownloadsProvider* fila = library::DownloadsProvider::instance();
      return fila ? static_cast<int>(fila->activeItems().size()) : 0;
    };
    fonte.confirmQuit = [this, montado] {
      return montado && servicos_->preferenciasDesktop && servicos_->preferenciasDesktop->confirmarSaida();
    };
    fonte.ask = [this, montado](int ativos) -> core::Task<bool> {
      // With the frame gone there is nowhere to show the question, so the close is allowed.
      if (!montado) return core::Task<bool>::fromValue(true);
      const l10n::AppLocalizationsPtr t = localizacao_->localizations();
      ui_kit::ConfirmationOptions opcoes;
      opcoes.icon = "warning_amber";
      opcoes.destructive = true;
      return ui_kit::mostrarConfirmacao(
          navegadorVisivel(), l10n::localizedOr(t, &M::quitWithDownloadsRunning, "Sair com downloads em andamento?"),
          l10n::localizedOr(
              t, [&](const l10n::AppLocalizations& m) { return m.downloadsStillRunning(ativos); },
              ativos == 1 ? std::string("1 download ainda está em andamento e será pausado.")
                          : std::to_string(ativos) + " downloads ainda estão em andamento e serão pausados."),
          l10n::localizedOr(t, &M::quitAction, "Sair"), opcoes);
    };
    return shell::podeFecharJanela(std::move(fonte));
  });

  auto atualizacao = servicos_->atualizacaoDoApp;
  shell::UpdatePromptSource fonte;
  fonte.available = ambiente_.updateAvailable;
  // While the forced-update screen shows, it offers the update itself (one dialog, not two).
  if (!fonte.available && atualizacao)
    fonte.available = [this, atualizacao] {
      return atualizacao->fase() == core::FaseDaAtualizacao::disponivel && !portao_->mostrandoTela();
    };
  fonte.showDialog = ambiente_.mostrarDialogoDeAtualizacao;
  fonte.mounted = [montado = montado_.token()] { return montado.alive(); };
  fonte.navigatorReady = [this] { return navegador_.get_realized(); };
  // One page and no modal gives false, the state in which nothing covers the first view; a second
  // page or an open modal gives true.
  fonte.navigatorCanGoBack = [this] { return navegador_.pageCount() > 1 || navegador_.hasModal(); };
  fonte.afterFrame = [](std::function<void()> depois) {
    // In GLib a larger number is a lower priority, so this work waits until a pending redraw has
    // been handled, yet runs before default idle work (130 against 200).
    Glib::signal_idle().connect_once(std::move(depois), GDK_PRIORITY_REDRAW + 10);
  };
  aviso_ = std::make_unique<shell::UpdatePrompt>(std::move(fonte));
  // Pops and removals on the root navigator: a page leaving the stack, a modal route leaving
  // the overlay.
  conexoesDasRotas_[0] = navegador_.signal_remove().connect([this](Gtk::Widget*) { aoMudarAtualizacao(); });
  // signal_remove reports direct children only, so pages leaving the navigator's inner container
  // need a connection of their own.
  if (auto* pilha = dynamic_cast<Gtk::Container*>(navegador_.get_child()))
    conexoesDasRotas_[1] = pilha->signal_remove().connect([this](Gtk::Widget*) { aoMudarAtualizacao(); });

  if (atualizacao) {
    ligacaoDaAtualizacao_ = ui_kit::NotifierConnection(*atualizacao, atualizacao->addListener([this] { aoMudarAtualizacao(); }));
    // The first check is counted from when the main view is first shown.
    signal_map().connect([this, atualizacao] {
      // The map signal comes again whenever the frame is hidden and shown, so the flag keeps the
      // scheduling to one time.
      if (consultaAgendada_) return;
      consultaAgendada_ = true;
      atualizacao->agendarPrimeiraConsulta();
    });
  }
}

// The token goes first, so callbacks still held elsewhere find it revoked. The window and the
// actions may outlive the frame, and the guard and the dialog opener they hold point back to it,
// so both are replaced by empty ones here.
AplicativoDesktop::~AplicativoDesktop() {
  montado_.revoke();
  // The navigator's pages and routes go with it: no prompt for those removals.
  for (auto& c : conexoesDasRotas_) c.disconnect();
  ligacaoDaAtualizacao_ = {};
  conexaoDaJanela_.disconnect();
  janela_.definirGuardaDeFechamento({});
  acoes_->definirMostrarAtualizacao({});
}

// An injected check wins; without an update service the screen gets an empty action; otherwise a
// panel made for this screen drives the check.
std::unique_ptr<Gtk::Widget> AplicativoDesktop::construirTelaObrigatoria() {
  if (ambiente_.updateCheck) return std::make_unique<TelaDeAtualizacaoObrigatoria>(*ambiente_.updateCheck, true);
  if (!servicos_->atualizacaoDoApp) return std::make_unique<TelaDeAtualizacaoObrigatoria>(AcaoDeAtualizar{});
  shell::UpdatePanelSource fonte;
  fonte.service = servicos_->atualizacaoDoApp;
  fonte.checkOnline = ambiente_.checkOnline ? ambiente_.checkOnline : [] { return core::ApiClient::instance().checkOnline(); };
  fonte.showDialog = ambiente_.mostrarDialogoDeAtualizacao;
  auto painel = std::make_shared<shell::PainelDeAtualizacao>(std::move(fonte));
  // The screen owns its state: when the screen goes, the state stops touching anything.
  auto dono = std::shared_ptr<void>(nullptr, [painel](void*) { painel->encerrar(); });
  // A shared_ptr runs its deleter when the last copy goes, even for a null pointer. After this
  // function returns only the action holds dono, so destroying the action calls encerrar. The
  // message callback below holds the panel alone and does not delay that end.
  AcaoDeAtualizar acao = [painel, dono] { return verificarPeloPainel(painel); };
  // Reads the localizations at each call, so the text follows a language change. The controller is
  // held as a bare pointer, so the frame that owns it must outlive the screen.
  auto texto = [painel, localizacao = localizacao_.get()] {
    return l10n::localizedOr(
        localizacao->localizations(), [&](const l10n::AppLocalizations& m) { return painel->textoDaMensagem(m); },
        "Não foi possível baixar a atualização. Tente de novo.");
  };
  return std::make_unique<TelaDeAtualizacaoObrigatoria>(std::move(acao), true, std::move(texto));
}

// portao_ is null until the constructor builds it, and the root navigator serves until then.
// Callers ask again for each dialog, as the navigator in front can change.
ui_kit::DesktopNavigator* AplicativoDesktop::navegadorVisivel() {
  if (portao_)
    if (auto* tela = portao_->navegadorDaTela()) return tela;
  return &navegador_;
}

void AplicativoDesktop::aoMudarPreferencias() {
  // Only the zoom re-lays the frame out; other desktop preferences leave it as it is.
  const double zoom = servicos_->preferenciasDesktop->zoom();
  if (zoom == zoomAplicado_) return;
  zoomAplicado_ = zoom;
  shell::seguirZoomNoTema();
  queue_resize();
}

ui_kit::MediaMetrics AplicativoDesktop::metricas() const {
  ui_kit::MediaMetrics janela;
  const Gtk::Widget* topo = get_toplevel();
  // get_toplevel returns the topmost ancestor even when it is no window, so get_is_toplevel is
  // tested too. Outside a window the frame's own allocation is measured.
  const Gtk::Widget* base = topo && topo->get_is_toplevel() ? topo : this;
  janela.width = base->get_allocated_width();
  janela.height = base->get_allocated_height();
  janela.devicePixelRatio = get_scale_factor();
  janela.textScaler = std::make_shared<ui_kit::LinearScale>(ui_kit::fatorDeTextoDaPlataforma());
  return ui_kit::aplicarZoom(janela, zoomAplicado_);
}

// Returning false lets the key event go on to other handlers: zoom intents do so when there are no
// preferences, while full screen needs none. The tasks are detached, so true means started, not
// finished.
bool AplicativoDesktop::executar(shell::WindowIntent intencao) {
  auto* prefs = servicos_->preferenciasDesktop.get();
  switch (intencao) {
    case shell::WindowIntent::telaCheia:
      core::detach(janela_.alternarTelaCheia(), "IntencaoTelaCheia");
      return true;
    case shell::WindowIntent::aumentarZoom:
      if (!prefs) return false;
      core::detach(prefs->aumentarZoom(), "IntencaoAumentarZoom");
      return true;
    case shell::WindowIntent::diminuirZoom:
      if (!prefs) return false;
      core::detach(prefs->diminuirZoom(), "IntencaoDiminuirZoom");
      return true;
    case shell::WindowIntent::zoomPadrao:
      if (!prefs) return false;
      core::detach(prefs->zoomPadrao(), "IntencaoZoomPadrao");
      return true;
  }
  return false;
}

void AplicativoDesktop::aoMudarDeJanela(Gtk::Widget*) {
  // The signal also comes when the frame leaves a window, so the old connection is dropped first;
  // otherwise a move to another window would leave two windows sending keys here.
  conexaoDaJanela_.disconnect();
  if (auto* topo = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // After the window's own handling: the focused control and its ancestors (option lists,
    // the player) had their turn. Dialogs are modal routes in this window, so they are covered.
    conexaoDaJanela_ = topo->signal_key_press_event().connect(sigc::mem_fun(*this, &AplicativoDesktop::teclaNaJanela), true);
  }
}

bool AplicativoDesktop::teclaNaJanela(GdkEventKey* evento) {
  auto intencao = shell::intencaoDaTecla(evento->keyval, shell::eventModifiers(evento->state));
  return intencao && executar(*intencao);
}

using detail::casca;

PortaoDaCasca::PortaoDaCasca(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente)
    : acoes_(std::move(acoes)), ambiente_(std::move(ambiente)) {
  set_name("portao_da_casca");
  provedor_ = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
  if (provedor_) ligacao_ = ui_kit::NotifierConnection(*provedor_, provedor_->addListener([this] { reler(); }));
  reler(true);
}

PortaoDaCasca::~PortaoDaCasca() {
  // Disconnected before the views go, so that a notification raised while they are destroyed
  // cannot make reler build a new one.
  ligacao_.disconnect();
  clearViews();
}

// Reduces the provider to three flags and the flags to one view key. A missing provider reads as
// (true, false, true), no accounts and synchronised, which leads to the login form.
void PortaoDaCasca::reler(bool forcar) {
  const bool semContas = !provedor_ || provedor_->accounts().empty();
  const bool sincronizando = provedor_ && provedor_->isSyncingAccounts();
  const bool sincronizadas = !provedor_ || provedor_->accountsSynced();
  const auto agora = std::make_tuple(semContas, sincronizando, sincronizadas);
  if (!forcar && visto_ == agora) return;
  visto_ = agora;

  std::string chave;
  // Known accounts win over a running synchronisation: with two accounts and sincronizando true
  // the key is fluxo, while with none it is abertura until the synchronisation has ended.
  if (semContas && (!sincronizadas || sincronizando)) chave = "abertura";
  else if (!semContas) chave = "fluxo";
  else if (!listaPulada_) chave = "primeira_lista";
  else chave = "sem_lista";
  // Different flags can give the same key. When a synchronisation ends with accounts already
  // present, the key stays fluxo and the running FluxoDeInicio keeps its phase.
  if (chave == this->key() && view()) return;

  if (chave == "abertura") {
    switchTo(chave, std::make_unique<TelaDeAbertura>());
  } else if (chave == "fluxo") {
    switchTo(chave, std::make_unique<FluxoDeInicio>(acoes_, ambiente_));
  } else if (chave == "primeira_lista") {
    settings::OpcoesDaTelaDeLogin o;
    o.isFirstSource = true;
    // listaPulada_ is not among the compared flags, so the reading is forced; otherwise it would
    // return early and the form would stay. Nothing resets the flag, so if accounts come and later
    // go, sem_lista shows instead of the form.
    o.onSkip = [this] {
      listaPulada_ = true;
      reler(true);
    };
    switchTo(chave, std::make_unique<settings::ServerLoginScreen>(std::move(o)));
  } else {
    switchTo(chave, casca(ambiente_, "sem_lista"));
  }
}

}  // namespace narvo::frame
