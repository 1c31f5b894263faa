#pragma once
// A row of a settings group and what it is built with. The trailing control handed in must be
// managed (Gtk::make_managed); the row adopts it. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

struct SettingsRowOptions {
  std::string title;
  std::optional<std::string> subtitle;
  std::string icon;                  // a Material icon name, or empty
  Gtk::Widget* trailing = nullptr;   // managed; adopted by the row
  bool stackTrailingWhenNarrow = false;
  std::function<void()> onTap;       // absent: the row is inert (no hover, no hand cursor)
  bool destructive = false;
  bool showChevron = false;
  std::optional<ui_kit::Cor> accent;
};

namespace test {
struct SettingsRowTestAccess;
}

// The icon on a tinted tile, the title with its subtitle, the trailing control, the chevron.
class SettingsRow : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SettingsRowTestAccess;

 public:
  explicit SettingsRow(SettingsRowOptions options);
  ~SettingsRow() override;

  // A new subtitle in place (a value that changes under a row that keeps its focus).
  void setSubtitle(const std::string& subtitle);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  ui_kit::Cor iconColor() const;
  ui_kit::Cor titleColor() const;
  void applyState(const ui_kit::EstadoDaInteracao& e);
  void placeTrailing(bool stack);

  SettingsRowOptions options_;
  Gtk::Box background_;
  Gtk::Box texts_;
  Gtk::Label title_;
  Gtk::Label* subtitle_ = nullptr;
  Gtk::Box besideSlot_;
  Gtk::Box belowSlot_;
  bool stacked_ = false;
  std::optional<bool> pending_;
};

}  // namespace narvo::settings
