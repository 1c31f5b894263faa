#pragma once
// One entry of the main shell's sidebar. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>

#include "app/frame/regras_da_casca.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace test {
struct SidebarEntryTestAccess;
}

// One sidebar entry (42 px high).
class SidebarEntry : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SidebarEntryTestAccess;

 public:
  SidebarEntry(const shell::ItemDaBarraLateral& item, std::function<void()> onPick);
  void setState(bool selected, bool expanded);
  // The downloads badge (0: hidden).
  void setCount(int count);
  shell::SecaoDesktop section() const { return item_.secao; }
  int count() const { return count_; }

 private:
  bool showsLabel() const;
  void redraw(const ui_kit::EstadoDaInteracao& state);
  shell::ItemDaBarraLateral item_;
  std::string label_;
  bool selected_ = false;
  bool expanded_ = true;
  int count_ = 0;
  Gtk::Overlay overlay_;
  Gtk::Box background_;
  Gtk::Box bar_;
  Gtk::Box row_;
  Gtk::Overlay iconBox_;
  Gtk::Label* icon_ = nullptr;
  Gtk::Label badge_;
  Gtk::Label text_;
  Gtk::Label hint_;
  ui_kit::FrameTicker barTicker_{bar_};
  double barOpacity_ = 0;
};

}  // namespace narvo::frame
