#pragma once
// The signed-in side of the account gate: PortaoDaCasca waits for the cloud pull of the server
// accounts, offers to add the first one (which can be skipped: the shell opens without a source)
// or hands over to FluxoDeInicio, which picks the account, loads its catalogue behind
// TelaDeCarregamento and then shows the shell in LayoutDesktop. Main thread only.
#include <memory>
#include <optional>
#include <tuple>

#include "app/frame/ui/fluxo_de_inicio.hpp"
#include "app/frame/ui/view_switch.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}

namespace narvo::frame {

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
