#include "app/ui_kit/ui/descarte_de_filhos.hpp"

#include <glibmm/main.h>

namespace narvo::ui_kit {

void discardChild(Gtk::Container& pai, Gtk::Widget& filho) {
  const bool gerenciado = filho.is_managed_();
  pai.remove(filho);
  if (!gerenciado) return;
  Gtk::Widget* orfao = &filho;
  // Ahead of the next layout and redraw; the orphan has no parent by then, so it is freed alone.
  Glib::signal_idle().connect_once([orfao] { delete orfao; }, Glib::PRIORITY_HIGH_IDLE);
}

void discardChildren(Gtk::Container& pai) {
  for (Gtk::Widget* w : pai.get_children()) discardChild(pai, *w);
}

}  // namespace narvo::ui_kit
