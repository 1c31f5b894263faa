#pragma once
// The desktop frame every screen lives in once the services are up: the message set of the
// interface-language setting, left-to-right layout in every language, the window's keys (full
// screen and zoom) on every page, the background, the title-bar row, the forced-update gate and
// the UI zoom, around the root navigator.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <tuple>

#include "app/bootstrap/bootstrap.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/frame/ui/barra_de_titulo_desktop.hpp"
#include "app/frame/ui/fluxo_de_inicio.hpp"
#include "app/frame/ui/portao_de_atualizacao_obrigatoria.hpp"
#include "app/frame/ui/tela_de_atualizacao_obrigatoria.hpp"
#include "app/frame/ui/view_switch.hpp"
#include "app/l10n/localization_controller.hpp"
#include "app/l10n/ui/toolkit_locale_binding.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/mapa_de_atalhos_da_janela.hpp"
#include "app/shell/update_prompt.hpp"
#include "app/ui_kit/aplicar_zoom.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}

namespace narvo::frame {

// The signed-in side of the account gate: PortaoDaCasca waits for the cloud pull of the server
// accounts, offers to add the first one (which can be skipped: the shell opens without a source)
// or hands over to FluxoDeInicio, which picks the account, loads its catalogue behind
// TelaDeCarregamento and then shows the shell in LayoutDesktop. Main thread only.
class PortaoDaCasca : public ViewSwitch {
 public:
  PortaoDaCasca(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente = {});
  ~PortaoDaCasca() override;
  bool listaPulada() const { return listaPulada_; }

 private:
  void reler(bool forcar = false);

  std::shared_ptr<shell::AcoesDesktop> acoes_;
  StartupFlowEnvironment ambiente_;
  std::shared_ptr<catalogue::XtreamProvider> provedor_;
  bool listaPulada_ = false;
  std::optional<std::tuple<bool, bool, bool>> visto_;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::frame

namespace narvo::shell {
class JanelaDesktop;
}
namespace narvo::frame {

// What the frame reaches outside the services; tests replace parts of it.
struct AppEnvironment {
  shell::JanelaDesktop* window = nullptr;        // JanelaDesktop::instance() when null
  BuildExigido* requiredBuild = nullptr;  // VersaoExigida::instance().exigida() when null
  // The forced-update screen's check; when absent, PainelDeAtualizacao over the services' update
  // service, else none (the button is disabled).
  std::optional<AcaoDeAtualizar> updateCheck;
  // Whether an update is offered; when empty, the update service's phase is `disponivel`.
  std::function<bool()> updateAvailable;
  // The update dialog (its task completes when it closes); DialogoDeAtualizacaoDoApp over the
  // services' update service when empty.
  std::function<core::Task<void>()> mostrarDialogoDeAtualizacao;
  // The backend's "/version" check; ApiClient::instance().checkOnline when empty.
  std::function<core::Task<bool>()> checkOnline;
};

namespace test {
struct AplicativoDesktopTestAccess;
}

// Main thread. Created once the start-up succeeded; lives until the window goes. While it exists
// it is the window's close guard and withdraws the guard when destroyed.
class AplicativoDesktop : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::AplicativoDesktopTestAccess;

 public:
  AplicativoDesktop(std::shared_ptr<shell::AcoesDesktop> acoes, std::shared_ptr<bootstrap::AppServices> servicos,
                    AppEnvironment ambiente = {});
  ~AplicativoDesktop() override;

  const bootstrap::AppServices& servicos() const { return *servicos_; }
  shell::AcoesDesktop& acoes() { return *acoes_; }

  // The update prompt; run on every change of the update service (and after root pops).
  void aoMudarAtualizacao() { aviso_->onUpdateChanged(); }

  // Runs a window intent as the key map does; false when it has nothing to act on.
  bool executar(shell::WindowIntent intencao);
  // Where dialogs of the frame go: the forced-update screen's navigator while it shows, else
  // the root navigator.
  ui_kit::DesktopNavigator* navegadorVisivel();

 private:
  // What the screens see of the window at that zoom (aplicarZoom over the window's metrics).
  ui_kit::MediaMetrics metricas() const;
  void aoMudarDeJanela(Gtk::Widget* anterior);
  bool teclaNaJanela(GdkEventKey* evento);
  void aoMudarPreferencias();
  std::unique_ptr<Gtk::Widget> construirTelaObrigatoria();

  std::shared_ptr<shell::AcoesDesktop> acoes_;
  std::shared_ptr<bootstrap::AppServices> servicos_;
  AppEnvironment ambiente_;
  shell::JanelaDesktop& janela_;
  std::unique_ptr<l10n::LocalizationController> localizacao_;
  std::unique_ptr<l10n::ToolkitLocaleBinding> textosDoToolkit_;
  BarraDeTituloDesktop barra_;
  ui_kit::DesktopNavigator navegador_{true};
  std::unique_ptr<PortaoDeAtualizacaoObrigatoria> portao_;
  std::unique_ptr<shell::UpdatePrompt> aviso_;
  double zoomAplicado_ = 1.0;
  ui_kit::NotifierConnection ligacaoDasPreferencias_;
  ui_kit::NotifierConnection ligacaoDoIdioma_;
  ui_kit::NotifierConnection ligacaoDaAtualizacao_;
  bool consultaAgendada_ = false;
  sigc::connection conexaoDaJanela_;
  sigc::connection conexoesDasRotas_[2];
  // Cleared on destruction: a close request or a read still in flight then sees no frame.
  core::LifetimeGuard montado_;
};

}  // namespace narvo::frame
