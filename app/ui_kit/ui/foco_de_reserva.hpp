#pragma once
// A container that holds the keyboard focus itself while nothing inside it has it, so that keys
// still reach its handlers (a closed page took the focused control with it).
//
// GTK 3 never walks the children of a container that can take focus: Tab would stop on the
// container and the keys typed next would be lost. Such a container is focusable only from the
// moment it takes the focus itself until the next focus move, which then walks its children.
// Main thread only.
#include <gtkmm/widget.h>

namespace narvo::ui_kit {

// Installs the rule on `container` (once, at construction). It starts unfocusable.
void usarFocoDeReserva(Gtk::Widget& container);

// The container takes the focus itself (instead of grab_focus, which a container left
// unfocusable by the rule ignores).
void tomarFocoDeReserva(Gtk::Widget& container);

}  // namespace narvo::ui_kit
