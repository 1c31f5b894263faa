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
  RebuildableSection(AbaDeConfiguracoes aba, std::optional<std::string> subtitulo);
  ~RebuildableSection() override;
  void reconstruir();

 protected:
  virtual void construir() = 0;
  void ouvir(core::ChangeNotifier* notificador);
  core::LifetimeToken vida() const { return vida_.token(); }

 private:
  std::vector<ui_kit::NotifierConnection> ligacoes_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::settings
