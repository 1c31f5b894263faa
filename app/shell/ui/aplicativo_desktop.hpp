#pragma once
// The application root once the services are up.
#include <gtkmm/box.h>

#include <memory>

#include "app/core/bootstrap/bootstrap.hpp"
#include "app/l10n/localization_controller.hpp"
#include "app/l10n/ui/toolkit_locale.hpp"
#include "app/ui_kit/ui/navegador_desktop.hpp"

namespace narvo::shell {

// Builds with the message set of the interface-language setting and follows its changes.
// While it exists it is the window's close guard (JanelaDesktop::instancia()); it withdraws the
// guard when destroyed.
class AplicativoDesktop : public Gtk::Box {
 public:
  explicit AplicativoDesktop(std::shared_ptr<core::AppServices> servicos);
  ~AplicativoDesktop() override;
  const core::AppServices& servicos() const { return *servicos_; }
  l10n::LocalizationController& localizacao() { return *localizacao_; }
  // The root navigator: pages, dialogs, menus and the one toast of the application.
  ui_kit::NavegadorDesktop& navegador() { return navegador_; }

 private:
  std::shared_ptr<core::AppServices> servicos_;
  std::unique_ptr<l10n::LocalizationController> localizacao_;
  std::unique_ptr<l10n::ToolkitLocaleBinding> textosDoToolkit_;
  ui_kit::NavegadorDesktop navegador_{true};
  // Cleared on destruction: a close request still in flight then sees no frame.
  std::shared_ptr<bool> montado_ = std::make_shared<bool>(true);
};

}  // namespace narvo::shell
