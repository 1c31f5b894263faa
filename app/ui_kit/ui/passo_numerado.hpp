#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace narvo::ui_kit {

// One numbered step: the number in a small circle, then the text, wrapping.
class PassoNumerado : public Gtk::Box {
 public:
  PassoNumerado(const std::string& numero, const std::string& texto);
  Gtk::Label& texto() { return texto_; }

 private:
  Gtk::Label numero_;
  Gtk::Label texto_;
};

}  // namespace narvo::ui_kit
