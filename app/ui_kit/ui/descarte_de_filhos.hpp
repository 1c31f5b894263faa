#pragma once
// Taking children out of a container for good. gtkmm hands a managed child that is removed back
// to the caller, floating and alive, so a screen that rebuilds a part of itself by removing the
// old children keeps every old subtree (widgets, pictures, listeners) for the rest of the run.
// These free them. Main thread.
#include <gtkmm/container.h>

namespace narvo::ui_kit {

// Removes `filho` from `pai`; a managed child is then freed once the current event is handled
// (the child may be the one whose handler is running). An unmanaged child is only removed: its
// owner frees it.
void discardChild(Gtk::Container& pai, Gtk::Widget& filho);
// discardChild for every child of `pai`.
void discardChildren(Gtk::Container& pai);

}  // namespace narvo::ui_kit
