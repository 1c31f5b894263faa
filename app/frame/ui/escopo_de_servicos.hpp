#pragma once
// The one service scope of the interface: once the start-up produced the services, it offers
// them to every screen through the root provider scope (ProviderScope::root()), creates the
// shell actions for the run, and holds the desktop frame as its child.
#include <gtkmm/box.h>

#include <memory>

#include "app/bootstrap/bootstrap.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/frame/ui/aplicativo_desktop.hpp"

namespace narvo::frame {

namespace test {
struct EscopoDeServicosTestAccess;
}

// Offered for lookup by type, in this order: SettingsProvider, XtreamProvider, AuthProvider,
// PreferenciasDesktop, JanelaDesktop, PreferenciasDeReproducao, AcoesDesktop, EpgService,
// AtualizacaoDoApp, ParentalControlProvider, ContentProgressProvider, ContentDatabase,
// ContentPreloader, AtualizacaoDeConteudo (the others join with their subsystems). Services the start-up did not
// produce are not offered. The scope creates none of
// them but AcoesDesktop and disposes none; it withdraws what it offered when destroyed.
// Main thread.
class EscopoDeServicos : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::EscopoDeServicosTestAccess;

 public:
  explicit EscopoDeServicos(std::shared_ptr<bootstrap::AppServices> servicos, AppEnvironment ambiente = {});
  ~EscopoDeServicos() override;

  const std::shared_ptr<shell::AcoesDesktop>& acoes() const { return acoes_; }

 private:
  std::shared_ptr<bootstrap::AppServices> servicos_;
  std::shared_ptr<shell::AcoesDesktop> acoes_ = std::make_shared<shell::AcoesDesktop>();
  std::shared_ptr<shell::JanelaDesktop> janela_;  // not owning
  std::unique_ptr<AplicativoDesktop> aplicativo_;
};

}  // namespace narvo::frame
