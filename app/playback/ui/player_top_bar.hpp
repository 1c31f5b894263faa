#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/playback/ui/player_icon_button.hpp"

namespace narvo::playback {

// Back button, title and subtitle on a gradient that fades towards the picture's centre.
class PlayerTopBar : public Gtk::Box {
 public:
  PlayerTopBar(std::string backTooltip, std::function<void()> onBack);
  void setTitle(const std::string& title, const std::optional<std::string>& subtitle);
  // Views appended to the row (not owned).
  void append(Gtk::Widget& extra);
  PlayerIconButton& backButton() { return voltar_; }
  const Gtk::Label& titleLabel() const { return titulo_; }
  const Gtk::Label& subtitleLabel() const { return subtitulo_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  PlayerIconButton voltar_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, subtitulo_;
};

// The name the live views use.
using BarraSuperiorDoPlayer = PlayerTopBar;

}  // namespace narvo::playback
