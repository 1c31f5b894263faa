#pragma once
// The key routing every full-window player view shares (the player screen and the live view).
// While a menu over the view has not taken the focus yet, its keys are not the view's (an
// Escape meant for the menu would close the player); otherwise the view's handler gets the key
// with the shell's modifier bits, and a key it leaves goes on to the overlay's own handling (the
// window's map: zoom, full screen), never to the shell. Releases and the focus leaving end held
// keys. Main thread only.
#include <gtkmm/overlay.h>

namespace narvo::playback {

class PlayerKeyOverlay : public Gtk::Overlay {
 protected:
  // True when the view took the key.
  virtual bool handlePlayerKey(guint keyval, unsigned modifiers) = 0;
  virtual void releasePlayerKey(guint keyval) = 0;
  virtual void releaseAllPlayerKeys() = 0;

  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_key_release_event(GdkEventKey* ev) override;
  bool on_focus_out_event(GdkEventFocus* ev) override;
};

}  // namespace narvo::playback
