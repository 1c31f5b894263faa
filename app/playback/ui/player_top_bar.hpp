#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/playback/ui/player_icon_button.hpp"

namespace narvo::playback {

namespace test {
struct PlayerTopBarTestAccess;
}

// Back button, title and subtitle on a gradient that fades towards the picture's centre.
class PlayerTopBar : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::PlayerTopBarTestAccess;

 public:
  PlayerTopBar(std::string backTooltip, std::function<void()> onBack);
  void setTitle(const std::string& title, const std::optional<std::string>& subtitle);
  // Views appended to the row (not owned).
  void append(Gtk::Widget& extra);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  PlayerIconButton back_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label title_, subtitle_;
};

// The name the live views use.
using BarraSuperiorDoPlayer = PlayerTopBar;

}  // namespace narvo::playback
