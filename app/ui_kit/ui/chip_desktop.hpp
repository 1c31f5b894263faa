/*
 * A clickable chip with a label, an optional icon and an optional trailing text; its owner
 * switches the selected look, as a tap only calls onTap.
 */
#pragma once
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::ui_kit {

struct ChipOptions {
  std::string label;
  bool selected = false;
  std::function<void()> onTap;
  std::string icon;
  std::string trailingText;  // typically a count
};

class ChipDesktop : public AreaInterativaDesktop {
 public:
  explicit ChipDesktop(ChipOptions opcoes);
  void setSelected(bool selecionado);

 private:
  Gtk::Box linha_;
};

}  // namespace narvo::ui_kit
