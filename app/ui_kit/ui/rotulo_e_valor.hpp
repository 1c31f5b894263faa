#pragma once
#include <gtkmm/label.h>

#include <string>

namespace narvo::ui_kit {

// One paragraph: the label in grey, two spaces, the value. Texts are shown as given (escaped).
class RotuloEValor : public Gtk::Label {
 public:
  RotuloEValor(const std::string& rotulo, const std::string& valor);
};

// The markup of RotuloEValor.
std::string marcacaoDeRotuloEValor(const std::string& rotulo, const std::string& valor);

}  // namespace narvo::ui_kit
