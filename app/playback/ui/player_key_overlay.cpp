/*
 * Offers a key press to the view before GTK's overlay handling, and passes releases and focus loss
 * to both.
 */
#include "app/playback/ui/player_key_overlay.hpp"

#include "app/shell/ui/modificadores_do_evento.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::playback {

bool PlayerKeyOverlay::on_key_press_event(GdkEventKey* ev) {
  if (auto* nav = ui_kit::DesktopNavigator::of(this); nav && nav->modalCount() > 0) return false;
  if (handlePlayerKey(ev->keyval, shell::eventModifiers(ev->state))) return true;
  return Gtk::Overlay::on_key_press_event(ev);
}

bool PlayerKeyOverlay::on_key_release_event(GdkEventKey* ev) {
  releasePlayerKey(ev->keyval);
  return Gtk::Overlay::on_key_release_event(ev);
}

bool PlayerKeyOverlay::on_focus_out_event(GdkEventFocus* ev) {
  // Once the focus is elsewhere, the release of a held key may not arrive here.
  releaseAllPlayerKeys();
  return Gtk::Overlay::on_focus_out_event(ev);
}

}  // namespace narvo::playback
