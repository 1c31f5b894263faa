#pragma once
#include <gtkmm/eventbox.h>

#include <functional>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

// Fades the wrapped bar in and out over 200 ms; while hidden it takes no pointer input.
class PlayerAutoHide : public Gtk::EventBox {
 public:
  PlayerAutoHide(Gtk::Widget& bar, std::function<void(bool)> onHover);
  void setShown(bool shown);
  bool shown() const { return shown_; }
  double opacity() const { return opacidade_; }

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;

 private:
  std::function<void(bool)> onHover_;
  bool shown_ = true;
  double opacidade_ = 1, de_ = 1;
  ui_kit::FrameTicker tique_{*this};
};

// The name the live views use.
using VisibilidadeDoPlayer = PlayerAutoHide;

}  // namespace narvo::playback
