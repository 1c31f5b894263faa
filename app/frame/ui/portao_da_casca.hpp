#pragma once
// The signed-in side of the account gate: PortaoDaCasca waits for the cloud pull of the server
// accounts, offers to add the first one (which can be skipped: the shell opens without a source)
// or hands over to FluxoDeInicio, which picks the account, loads its catalogue behind
// TelaDeCarregamento and then shows the shell in LayoutDesktop. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "app/shell/acoes_desktop.hpp"
#include "app/frame/desktop_layout_state.hpp"
#include "app/frame/fluxo_de_inicio.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}

namespace narvo::frame {

// One view at a time, swapped with a 320 ms cross-fade (in along the ease-out curve, out
// linearly); the outgoing view is freed on the next turn, so a view may cause its own swap.
class ViewSwitch : public Gtk::Grid {
 public:
  ViewSwitch();
  ~ViewSwitch() override;
  void trocar(std::string chave, std::unique_ptr<Gtk::Widget> vista);
  const std::string& chave() const { return chave_; }
  Gtk::Widget* vista() const { return entrando_.get(); }
  bool trocando() const { return tique_.ativo(); }

 protected:
  // Frees both views now (before a derived view's own state goes).
  void limpar();

 private:
  void terminar();
  std::string chave_;
  std::unique_ptr<Gtk::Widget> entrando_, saindo_;
  ui_kit::FrameTicker tique_{*this};
};

// The loading screen of one account: the brand frame with the ring, a close button, and a card
// with the account's name, the progress bar, the progress text and the percentage.
class TelaDeCarregamento : public Gtk::Overlay {
 public:
  TelaDeCarregamento(LoadingDependencies deps, catalogue::XtreamAccount conta, bool temCache,
                     LoadingActions acoes);
  ~TelaDeCarregamento() override;
  LoadingScreenState& estado() { return estado_; }
  std::string textoMostrado() const { return texto_.get_text(); }
  std::string porcentagemMostrada() const { return porcentagem_.get_text(); }
  // The gave-up box (its message and retry button), shown while the state is esgotado().
  Gtk::Widget& caixaEsgotada() { return esgotada_; }

 protected:
  void on_map() override;

 private:
  void mostrar();
  void mostrarEsgotado();
  LoadingScreenState estado_;
  bool iniciado_ = false;
  Gtk::Label nome_, texto_, porcentagem_, avisoEsgotado_;
  Gtk::Box esgotada_{Gtk::ORIENTATION_VERTICAL};
  ui_kit::BarraDeProgressoDesktop* barra_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
};

// What the flow reaches outside the provider scope; tests replace parts of it.
struct StartupFlowEnvironment {
  std::function<core::Task<std::optional<std::string>>()> ultimaConta;   // ContentProgressCache's
  std::function<core::Task<void>(std::string contaId)> lembrarConta;     // ContentProgressCache's
  catalogue_data::ContentPreloader* preloader = nullptr;                        // the scope's, else instance()
  core::Clock* relogio = nullptr;
  // The section page builder of the shell (construirPaginaDaSecao when empty).
  std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget&, shell::SecaoDesktop)> construtorDaSecao;
  std::optional<LayoutDependencies> layout;  // the program's when absent
};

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
