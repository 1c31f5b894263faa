/*
 * A text badge on a caller-chosen background; an empty icon name leaves the label alone.
 */
#pragma once
#include <gtkmm/box.h>

#include <string>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

class SeloDesktop : public Gtk::Box {
 public:
  SeloDesktop(const std::string& rotulo, Cor fundo, const std::string& icone = "");
};

}  // namespace narvo::ui_kit
