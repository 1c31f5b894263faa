#pragma once
// The switch of a settings row. Main thread only.
#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

namespace test {
struct SettingsSwitchTestAccess;
}

// A pill track with a round thumb: on, brand red with the thumb at the right; off, faint grey
// (lighter while hovered) with the thumb at the left. Activation calls onChanged(!value).
class SettingsSwitch : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SettingsSwitchTestAccess;

 public:
  SettingsSwitch(bool value, std::function<void(bool)> onChanged, std::string label);
  bool value() const { return value_; }
  // Shows another value, gliding over 200 ms while mapped.
  void setValue(bool value);

 private:
  bool drawSwitch(const Cairo::RefPtr<Cairo::Context>& cr);
  bool value_;
  std::function<void(bool)> onChanged_;
  Gtk::DrawingArea drawing_;
  double position_;
  ui_kit::FrameTicker ticker_{drawing_};
};

}  // namespace narvo::settings
