#pragma once
// The lists tab of the settings screen: one card per source of XtreamProvider (its avatar, name,
// the active chip, the details line, a switch button that returns to the profile picker, an
// edit button) and the row that opens the add form as the "adicionar-lista" page. It follows
// the provider: every change rebuilds the cards. Main thread only.
#include <gtkmm/widget.h>

#include <memory>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_page.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/settings/ui/source_card.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::shell {
class AcoesDesktop;
class NavegacaoDesktop;
}  // namespace narvo::shell

namespace narvo::settings {

struct DependenciasDaSecaoDasListas {
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao;
  std::shared_ptr<shell::AcoesDesktop> acoes;
};

namespace test {
struct ListsSectionTestAccess;
}

class ListsSection : public SettingsPage {
  // The tests reach its state through it.
  friend struct test::ListsSectionTestAccess;

 public:
  explicit ListsSection(DependenciasDaSecaoDasListas d);
  ~ListsSection() override;

  // The add row's action: pushes the add form over the section.
  void openForm();

 private:
  std::vector<SourceCard*> cartoes() const;
  void rebuild();
  DependenciasDaSecaoDasListas d_;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  SettingsGroup* grupoDasFontes_ = nullptr;
  SettingsRow* adicionar_ = nullptr;
};

// The tab's builder: the section over the providers of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildListsSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
