/*
 * Declares a round button whose options hold its look and whose current scale is kept apart, so
 * that hovering never alters the configured sizes.
 */
#pragma once
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cor.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

// Sizes are at rest and before zoom. An absent iconColor leaves the choice to
// aparenciaDoBotaoRedondo.
struct RoundButtonOptions {
  std::string icon;
  int diameter = 52;
  int iconSize = 32;
  bool light = true;
  std::optional<Cor> iconColor;
  std::function<void()> onTap;
};

// Drawn by hand: it grows to 1.1 while hovered, over 120 ms, about its centre.
class BotaoRedondoDesktop : public AreaInterativaDesktop {
 public:
  explicit BotaoRedondoDesktop(RoundButtonOptions opcoes);
  void definirCorDoIcone(std::optional<Cor> cor);
  void definirIcone(const std::string& icone);
  const std::string& icone() const { return b_.icon; }

 private:
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  RoundButtonOptions b_;
  Gtk::DrawingArea desenho_;
  // Runs between 1.0 and 1.1.
  double escala_ = 1.0;
  FrameTicker tiqueDaEscala_{*this};
};

}  // namespace narvo::ui_kit
