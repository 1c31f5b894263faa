#pragma once
// The page every settings tab is: it reads the app-wide objects of its scope, rebuilds when they
// notify (keeping the keyboard focus on the control of the same name) and stores every change at
// once through the owner's setter. Asynchronous steps apply their results only while the section
// is still shown. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/settings/ui/settings_page.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

// A page that rebuilds its groups on demand and gives the focus back to the rebuilt control
// that carries the name of the one focused before.
class RebuildableSection : public SettingsPage {
 public:
  RebuildableSection(AbaDeConfiguracoes tab, std::optional<std::string> subtitle);
  ~RebuildableSection() override;
  void rebuild();

 protected:
  virtual void build() = 0;
  void listenTo(core::ChangeNotifier* notifier);
  core::LifetimeToken lifetime() const { return lifetime_.token(); }

 private:
  std::vector<ui_kit::NotifierConnection> connections_;
  core::LifetimeGuard lifetime_;
};

}  // namespace narvo::settings
