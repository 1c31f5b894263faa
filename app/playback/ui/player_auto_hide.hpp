#pragma once
#include <gtkmm/eventbox.h>

#include <functional>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

// Fades the wrapped bar in and out over 200 ms; once hidden it takes no pointer input. While it
// fades out its controls still take presses (the hover callback brings it back).
class PlayerAutoHide : public Gtk::EventBox {
 public:
  // keepsPlace: hidden, it keeps its layout and only leaves the screen (unmapped), so a reveal
  // puts its controls under the pointer at once, without waiting for a layout; its parent
  // must then let the pointer through where nothing is mapped.
  PlayerAutoHide(Gtk::Widget& bar, std::function<void(bool)> onHover, bool keepsPlace = false);
  void setShown(bool shown);
  bool shown() const { return shown_; }
  double opacity() const { return opacidade_; }
  // Neither fading in nor out.
  bool settled() const { return !tique_.running(); }

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;

 private:
  std::function<void(bool)> onHover_;
  bool keepsPlace_;
  bool shown_ = true;
  double opacidade_ = 1, de_ = 1;
  ui_kit::FrameTicker tique_{*this};
};

// The name the live views use.
using VisibilidadeDoPlayer = PlayerAutoHide;

}  // namespace narvo::playback
