#pragma once
// An entry of the settings sidebar. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

namespace test {
struct SettingsTabItemTestAccess;
}

// A sidebar entry: icon and one-line label; selected, a light background, bold white label and
// the 3 x 18 px brand-red bar before the icon (its height glides to 0 when deselected).
class SettingsTabItem : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SettingsTabItemTestAccess;

 public:
  SettingsTabItem(std::string icon, std::string label, bool selected, std::function<void()> onTap);
  bool selected() const { return selected_; }
  void setSelected(bool selected);

 private:
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  bool desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr);
  bool selected_;
  Gtk::Box linha_;
  Gtk::DrawingArea barra_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label rotulo_;
  double alturaDaBarra_;
  ui_kit::FrameTicker tique_{barra_};
};

}  // namespace narvo::settings
