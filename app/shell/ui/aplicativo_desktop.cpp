#include "app/shell/ui/aplicativo_desktop.hpp"

namespace narvo::shell {

AplicativoDesktop::AplicativoDesktop(std::shared_ptr<core::AppServices> servicos)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), servicos_(std::move(servicos)) {
  set_name("aplicativo-desktop");
}

}  // namespace narvo::shell
