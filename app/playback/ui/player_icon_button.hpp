#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

struct PlayerIconButtonOptions {
  std::string icon;
  std::string tooltip;
  std::function<void()> action;  // none: disabled
  int iconSize = 22;
  bool highlighted = false;
  std::string label;
};

// 40 px high, at least 40 wide, radius 8; colours and background animate over 120 ms.
class PlayerIconButton : public ui_kit::AreaInterativaDesktop {
 public:
  explicit PlayerIconButton(PlayerIconButtonOptions options);
  void setIcon(const std::string& icon, const std::string& tooltip);
  void setHighlighted(bool highlighted);
  void setLabel(const std::string& label);
  const PlayerIconButtonOptions& options() const { return o_; }
  // The colours now drawn (for checks).
  ui_kit::Cor foreground() const { return frente_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void aplicar(const ui_kit::EstadoDaInteracao& estado);
  void pintar();

  PlayerIconButtonOptions o_;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_, rotulo_;
  ui_kit::Cor frente_, fundo_, deFrente_, deFundo_, alvoFrente_, alvoFundo_;
  bool primeiro_ = true;
  ui_kit::FrameTicker tique_{*this};
};

// The colours of a PlayerIconButton in a state.
struct PlayerIconButtonLook {
  ui_kit::Cor foreground;
  ui_kit::Cor background;
  bool operator==(const PlayerIconButtonLook&) const = default;
};
PlayerIconButtonLook playerIconButtonLook(const ui_kit::EstadoDaInteracao& state, bool highlighted);

// The name the live views use.
using BotaoDoPlayer = PlayerIconButton;

}  // namespace narvo::playback
