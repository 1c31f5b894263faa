#pragma once
// The application root once the services are up.
#include <gtkmm/box.h>

#include <memory>

#include "app/core/bootstrap/bootstrap.hpp"
#include "app/l10n/localization_controller.hpp"
#include "app/l10n/ui/toolkit_locale.hpp"

namespace narvo::shell {

// Builds with the message set of the interface-language setting and follows its changes.
class AplicativoDesktop : public Gtk::Box {
 public:
  explicit AplicativoDesktop(std::shared_ptr<core::AppServices> servicos);
  const core::AppServices& servicos() const { return *servicos_; }
  l10n::LocalizationController& localizacao() { return *localizacao_; }

 private:
  std::shared_ptr<core::AppServices> servicos_;
  std::unique_ptr<l10n::LocalizationController> localizacao_;
  std::unique_ptr<l10n::ToolkitLocaleBinding> textosDoToolkit_;
};

}  // namespace narvo::shell
