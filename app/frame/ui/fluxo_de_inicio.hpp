#pragma once
// The start-up flow's view: it picks the account, loads its catalogue behind TelaDeCarregamento
// and then shows the shell in LayoutDesktop. Main thread only.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue_data/content_preloader.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/frame/desktop_layout_state.hpp"
#include "app/frame/startup_flow_state.hpp"
#include "app/frame/ui/view_switch.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}

namespace narvo::frame {

// What the flow reaches outside the provider scope; tests replace parts of it.
struct StartupFlowEnvironment {
  std::function<core::Task<std::optional<std::string>>()> lastAccount;   // ContentProgressCache's
  std::function<core::Task<void>(std::string accountId)> rememberAccount;     // ContentProgressCache's
  catalogue_data::ContentPreloader* preloader = nullptr;                        // the scope's, else instance()
  core::Clock* clock = nullptr;
  // The section page builder of the shell (construirPaginaDaSecao when empty).
  std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget&, shell::SecaoDesktop)> sectionBuilder;
  std::optional<LayoutDependencies> layout;  // the program's when absent
};

namespace detail {
// The shell in its layout, keyed `chave`, with the environment's section pages.
std::unique_ptr<Gtk::Widget> casca(const StartupFlowEnvironment& ambiente, const char* chave);
}  // namespace detail

class FluxoDeInicio : public ViewSwitch {
 public:
  FluxoDeInicio(std::shared_ptr<shell::AcoesDesktop> acoes, StartupFlowEnvironment ambiente = {});
  ~FluxoDeInicio() override;
  StartupFlowState& estado() { return *estado_; }

 private:
  void mostrarFase();
  std::unique_ptr<Gtk::Widget> construirVista();

  std::shared_ptr<shell::AcoesDesktop> acoes_;
  StartupFlowEnvironment ambiente_;
  std::shared_ptr<catalogue::XtreamProvider> provedor_;
  std::unique_ptr<StartupFlowState> estado_;
};

}  // namespace narvo::frame
