#pragma once
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::ui_kit {

// An inline link: grey text, white and underlined while hovered or focused; a click, Enter or
// Space runs `aoClicar`.
class LinkDeTexto : public AreaInterativaDesktop {
 public:
  LinkDeTexto(const std::string& texto, std::function<void()> aoClicar);
  Gtk::Label& rotulo() { return rotulo_; }

 private:
  Gtk::Label rotulo_;
};

}  // namespace narvo::ui_kit
