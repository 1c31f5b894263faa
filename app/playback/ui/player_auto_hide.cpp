/*
 * Fades a wrapped widget by animating its opacity: setShown stores the target and starts the
 * ticker, while pointer crossings only go out through the callback, whose owner decides whether to
 * call setShown.
 */
#include "app/playback/ui/player_auto_hide.hpp"

#include <algorithm>

namespace narvo::playback {

PlayerAutoHide::PlayerAutoHide(Gtk::Widget& bar, std::function<void(bool)> onHover, bool keepsPlace)
    : onHover_(std::move(onHover)), keepsPlace_(keepsPlace) {
  set_visible_window(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  add(bar);
  bar.show();
}

void PlayerAutoHide::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) {
    set_sensitive(true);
    set_child_visible(true);
    show();
  }
  // Starts from the opacity reached so far, so a reversal does not jump: caught at 0.4, a reveal
  // runs from 0.4 to 1.
  de_ = opacidade_;
  tique_.start([this](gint64 us) {
    double t = std::min(1.0, us / 200000.0);
    opacidade_ = de_ + ((shown_ ? 1.0 : 0.0) - de_) * t;
    set_opacity(opacidade_);
    if (t >= 1.0 && !shown_) {
      // Faded out: out of the pointer's way.
      set_sensitive(false);
      if (keepsPlace_) {
        set_child_visible(false);
      } else {
        hide();
      }
    }
    return t < 1.0;
  });
}

bool PlayerAutoHide::on_enter_notify_event(GdkEventCrossing* ev) {
  // INFERIOR means the pointer moved between this window and a child window, so it is still over
  // the bar.
  if (ev->detail != GDK_NOTIFY_INFERIOR && onHover_) onHover_(true);
  return false;
}

bool PlayerAutoHide::on_leave_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR && onHover_) onHover_(false);
  return false;
}

}  // namespace narvo::playback
