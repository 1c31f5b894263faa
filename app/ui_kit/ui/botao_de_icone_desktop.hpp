/*
 * Declares an icon button and the options it is built from.
 */
#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cor.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::ui_kit {

// Sizes are before the interface zoom. An empty onPressed disables the button, and an absent
// iconColor leaves the colour to the stylesheet.
struct IconButtonOptions {
  std::string icon;
  std::string tooltip;
  std::function<void()> onPressed;
  int size = 36;
  int iconSize = 20;
  std::optional<Cor> iconColor;
  bool circular = false;
  bool overImage = false;
};

class BotaoDeIconeDesktop : public AreaInterativaDesktop {
 public:
  explicit BotaoDeIconeDesktop(IconButtonOptions opcoes);
  void definirIcone(const std::string& nome, const std::string& tooltip);

 private:
  IconButtonOptions b_;
  Gtk::Box caixa_;
  // Managed and held by caixa_, so it is not deleted here.
  Gtk::Label* icone_;
};

}  // namespace narvo::ui_kit
