#include "app/ui_kit/ui/foco_de_reserva.hpp"

namespace narvo::ui_kit {

void usarFocoDeReserva(Gtk::Widget& container) {
  container.set_can_focus(false);
  // Ahead of the container's own handler, which then walks the children from the one that holds
  // the focus (or from the first, when the container held it).
  container.signal_focus().connect(
      [&container](Gtk::DirectionType) {
        if (container.get_can_focus()) container.set_can_focus(false);
        return false;
      },
      false);
}

void tomarFocoDeReserva(Gtk::Widget& container) {
  container.set_can_focus(true);
  container.grab_focus();
}

}  // namespace narvo::ui_kit
