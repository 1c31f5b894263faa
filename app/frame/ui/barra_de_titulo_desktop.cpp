#include "app/frame/ui/barra_de_titulo_desktop.hpp"

namespace narvo::frame {

BarraDeTituloDesktop::BarraDeTituloDesktop(std::string titulo, bool destacada)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), titulo_(std::move(titulo)), destacada_(destacada) {
  set_name("barra-de-titulo-desktop");
  // Hidden for good: show_all() on an ancestor must not bring it back.
  set_no_show_all(true);
  hide();
}

}  // namespace narvo::frame
