/*
 * Shows one view for each phase of the start-up: deciding, choosing a profile, adding a source,
 * loading, and the ready shell. StartupFlowState holds the phase and reaches the outside through
 * the functions the constructor gives it. Each phase change calls mostrarFase, which builds the
 * matching view, and the view's callbacks go back to the state, closing the loop. Those callbacks
 * hold a bare pointer to the flow, so the views have to be destroyed before the state.
 */
#include "app/frame/ui/fluxo_de_inicio.hpp"

#include <glibmm/main.h>

#include <utility>

#include "app/catalogue/xtream_provider.hpp"
#include "app/frame/ui/casca_desktop.hpp"
#include "app/frame/ui/layout_desktop.hpp"
#include "app/frame/ui/paginas_das_secoes.hpp"
#include "app/frame/ui/tela_de_abertura.hpp"
#include "app/frame/ui/tela_de_carregamento.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/settings/ui/sources_screen.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace detail {

// The shell is not built here: LayoutDesktop receives a function that makes it. The section
// builder is captured by value, so that function does not depend on ambiente staying alive.
std::unique_ptr<Gtk::Widget> casca(const StartupFlowEnvironment& ambiente, const char* chave) {
  auto construtor = ambiente.sectionBuilder;
  if (!construtor) construtor = [](Gtk::Widget& c, shell::SecaoDesktop s) { return construirPaginaDaSecao(c, s); };
  return std::make_unique<LayoutDesktop>(
      chave, [construtor] { return std::make_unique<CascaDesktop>(construtor); }, ambiente.layout);
}

}  // namespace detail

using detail::casca;

namespace {

// The environment's preloader wins, then the one offered in the root scope, then the shared
// instance. The result is a non-owning pointer, so its owner must outlive the flow's use of it.
catalogue_data::ContentPreloader* preloaderDe(const StartupFlowEnvironment& ambiente) {
  if (ambiente.preloader) return ambiente.preloader;
  if (auto p = ui_kit::ProviderScope::root().findOrNull<catalogue_data::ContentPreloader>()) return p.get();
  return &catalogue_data::ContentPreloader::instance();
}

// The flow whose voltarAosPerfis fills trocarLista (an outgoing flow freed later leaves it).
const FluxoDeInicio*& fluxoDaTroca() {
  static const FluxoDeInicio* fluxo = nullptr;
  return fluxo;
}
}  // namespace

FluxoDeInicio::FluxoDeInicio(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente)
    : acoes_(std::move(acoes)), ambiente_(std::move(ambiente)) {
  set_name("fluxo_de_inicio");
  auto& escopo = ui_kit::scopeOf(this);
  provedor_ = escopo.findOrNull<catalogue::XtreamProvider>();
  auto navegacao = escopo.findOrNull<shell::NavegacaoDesktop>();
  catalogue_data::ContentPreloader* preloader = preloaderDe(ambiente_);

  StartupFlowDependencies d;
  d.provider = provedor_;
  d.lastAccount = ambiente_.lastAccount ? ambiente_.lastAccount
                                        : [] { return library::ContentProgressCache::instance().lastAccountId(); };
  // A weak reference, so the state's function does not keep the provider alive. With no provider
  // the answer is an immediate false and the preloader is not asked.
  std::weak_ptr<catalogue::XtreamProvider> fraco = provedor_;
  d.temCatalogoEmCache = [preloader, fraco](std::string id) -> core::Task<bool> {
    auto provedor = fraco.lock();
    if (!provedor) return core::Task<bool>::fromValue(false);
    return preloader->temCatalogoEmCache(provedor, std::move(id));
  };
  std::weak_ptr<shell::NavegacaoDesktop> nav = navegacao;
  d.goHome = [nav] {
    if (auto n = nav.lock()) n->aoTrocarDeConta();
  };
  d.showError = [](const std::string& mensagem, const std::string& icone) {
    ui_kit::ToastOptions o;
    o.error = true;
    o.icon = icone;
    ui_kit::mostrarAviso(mensagem, o);
  };
  d.afterFrame = [this](std::function<void()> trabalho) {
    // The work itself knows nothing of this widget; track_obj ties the queued call to it, so work
    // still waiting when the flow is destroyed is dropped.
    Glib::signal_idle().connect_once(sigc::track_obj([trabalho] { trabalho(); }, *this), ui_kit::kAfterEventPriority);
  };
  estado_ = std::make_unique<StartupFlowState>(std::move(d));
  // Connected before decidirConta starts, so a phase change made during the decision already
  // reaches the screen.
  estado_->onPhaseChanged = [this] { mostrarFase(); };
  if (acoes_) {
    acoes_->definirTrocarLista([this] { estado_->voltarAosPerfis(); });
    // Records which flow owns the callback. If flow B is built before flow A is freed, B
    // overwrites both the callback and this marker, and A's destructor then leaves them alone.
    fluxoDaTroca() = this;
  }
  // The current phase gets its view before the decision begins, so the widget is not empty while
  // that runs.
  mostrarFase();
  core::detach(estado_->decidirConta(), "FluxoDeInicio.decidirConta");
}

FluxoDeInicio::~FluxoDeInicio() {
  if (acoes_ && fluxoDaTroca() == this) {
    acoes_->definirTrocarLista({});
    fluxoDaTroca() = nullptr;
  }
  // Its views go before its state: their callbacks reach the state.
  clearViews();
}

void FluxoDeInicio::mostrarFase() {
  const std::string chave = estado_->viewKey();
  // A notification that leaves the key unchanged keeps the existing view and whatever the user has
  // entered in it. The view() test lets the first view through even if the keys already match.
  if (chave == this->key() && view()) return;
  switchTo(chave, construirVista());
}

std::unique_ptr<Gtk::Widget> FluxoDeInicio::construirVista() {
  switch (estado_->fase()) {
    case FaseDoFluxo::decidindo:
      return std::make_unique<TelaDeAbertura>();
    case FaseDoFluxo::perfis: {
      settings::OpcoesDaTelaDeFontes o;
      o.onPick = [this](const catalogue::XtreamAccount& conta) {
        // The check runs detached; the screen does not wait for it, and its outcome shows up
        // through the state.
        core::detach(estado_->conferirCache(conta), "FluxoDeInicio.conferirCache");
      };
      o.onAdd = [this] { estado_->startAdding(); };
      return std::make_unique<settings::SourcesScreen>(provedor_, std::move(o));
    }
    case FaseDoFluxo::adicionando: {
      settings::OpcoesDaTelaDeLogin o;
      o.isFirstSource = false;
      o.onAdded = [this] { estado_->accountSaved(); };
      o.onBack = [this] { estado_->addingCancelled(); };
      return std::make_unique<settings::ServerLoginScreen>(std::move(o));
    }
    case FaseDoFluxo::carregando: {
      // Without a chosen account there is nothing to load, and the dereference below relies on
      // this check.
      if (!estado_->contaEscolhida()) return nullptr;
      LoadingDependencies d;
      d.provedor = provedor_;
      d.preloader = preloaderDe(ambiente_);
      d.clock = ambiente_.clock;
      d.rememberAccount = ambiente_.rememberAccount ? ambiente_.rememberAccount : [](std::string id) {
        return library::ContentProgressCache::instance().rememberLastAccount(std::move(id));
      };
      LoadingActions a;
      // The loading screen reports its end through one of these three callbacks, and the state
      // decides which phase follows.
      a.aoConcluir = [this] { estado_->loadingDone(); };
      a.aoFalhar = [this](std::exception_ptr erro) { estado_->loadingFailed(erro); };
      a.aoCancelar = [this] { estado_->loadingCancelled(); };
      return std::make_unique<TelaDeCarregamento>(std::move(d), *estado_->contaEscolhida(), estado_->temCache(),
                                                  std::move(a));
    }
    case FaseDoFluxo::pronto:
      return casca(ambiente_, "pronta");
  }
  return nullptr;
}

}  // namespace narvo::frame
