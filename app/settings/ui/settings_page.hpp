#pragma once
// A settings section's page. Child widgets handed in must be managed (Gtk::make_managed); the
// page adopts them. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace narvo::settings {

// The column a settings page stands in. Its natural width is the page's maximum, so aligned at
// the start it takes the width there is up to that maximum, while its minimum stays what its
// children need: the page shrinks with the window again after it was wide. Main thread only.
class ColunaDaPagina : public Gtk::Box {
 public:
  ColunaDaPagina();

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const override;
};

}  // namespace narvo::settings

namespace narvo::ui_kit {
class RolagemSuaveDesktop;
}

namespace narvo::settings {

// A vertical scroll view; its content is aligned top-left and at most 820 px wide: the title, the
// subtitle when given, then the children.
class SettingsPage : public Gtk::ScrolledWindow {
 public:
  explicit SettingsPage(std::string title, std::optional<std::string> subtitle = std::nullopt);
  ~SettingsPage() override;
  // Appends a managed child (usually a SettingsGroup).
  SettingsPage& append(Gtk::Widget* child);
  // Removes (and frees) every child added, keeping the title, the subtitle and the scroll place:
  // how a section rebuilds its groups when what it shows changes.
  void clear();
  // The column the children stand in.
  Gtk::Box& content() { return column_; }
  const std::string& title() const { return title_; }

 protected:
  // Around a rebuild: the name of the widget focused inside the page (empty when none), and
  // giving the focus back to the new widget of that name.
  std::string focusedName();
  void focusNamed(const std::string& name);

 private:
  std::string title_;
  ColunaDaPagina column_;
  std::vector<Gtk::Widget*> children_;
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> scroll_;
};

}  // namespace narvo::settings
