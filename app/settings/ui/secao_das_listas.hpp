#pragma once
// The lists tab of the settings screen: one card per source of XtreamProvider (its avatar, name,
// the active chip, the details line, a switch button that returns to the profile picker, an
// edit button) and the row that opens the add form as the "adicionar-lista" page. It follows
// the provider: every change rebuilds the cards. Main thread only.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::shell {
class AcoesDesktop;
class NavegacaoDesktop;
}  // namespace narvo::shell

namespace narvo::settings {

struct OpcoesDoCartaoDeFonte {
  bool isActive = false;
  std::function<void()> onEdit;
  std::function<void()> onSwitch;
};

// A click edits the source; the switch button (not on the active one) runs onSwitch.
class SourceCard : public ui_kit::AreaInterativaDesktop {
 public:
  SourceCard(catalogue::XtreamAccount conta, OpcoesDoCartaoDeFonte opcoes);
  const catalogue::XtreamAccount& conta() const { return conta_; }
  const std::string& detalhes() const { return detalhes_; }
  bool vencida() const { return vencida_; }
  // The switch button, absent on the active source's card.
  ui_kit::AreaInterativaDesktop* botaoDeTrocar() const { return trocar_; }
  ui_kit::AreaInterativaDesktop* botaoDeEditar() const { return editar_; }

 private:
  catalogue::XtreamAccount conta_;
  std::string detalhes_;
  bool vencida_ = false;
  ui_kit::AreaInterativaDesktop* trocar_ = nullptr;
  ui_kit::AreaInterativaDesktop* editar_ = nullptr;
};

struct DependenciasDaSecaoDasListas {
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao;
  std::shared_ptr<shell::AcoesDesktop> acoes;
};

class ListsSection : public SettingsPage {
 public:
  explicit ListsSection(DependenciasDaSecaoDasListas d);
  ~ListsSection() override;

  std::vector<SourceCard*> cartoes() const;
  SettingsRow* linhaDeAdicionar() const { return adicionar_; }
  // The add row's action: pushes the add form over the section.
  void abrirFormulario();

 private:
  void reconstruir();
  DependenciasDaSecaoDasListas d_;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  SettingsGroup* grupoDasFontes_ = nullptr;
  SettingsRow* adicionar_ = nullptr;
};

// The tab's builder: the section over the providers of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> construirListsSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
