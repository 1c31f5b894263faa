#include "app/shell/ui/aplicativo_desktop.hpp"

namespace narvo::shell {

AplicativoDesktop::AplicativoDesktop(std::shared_ptr<core::AppServices> servicos)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), servicos_(std::move(servicos)) {
  set_name("aplicativo-desktop");
  localizacao_ = servicos_->settingsProvider
                     ? std::make_unique<l10n::LocalizationController>(*servicos_->settingsProvider)
                     : std::make_unique<l10n::LocalizationController>(std::string("auto"));
  textosDoToolkit_ = std::make_unique<l10n::ToolkitLocaleBinding>(*localizacao_);

  // The sections join as their screens arrive; until then the first page is empty.
  auto inicio = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  inicio->set_name("pagina-inicial");
  navegador_.empurrar("inicio", std::move(inicio));
  pack_start(navegador_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

}  // namespace narvo::shell
