#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

// A tinted box with an icon at the top and a message that wraps under itself.
class AvisoEmLinha : public Gtk::Box {
 public:
  AvisoEmLinha(const std::string& mensagem, const std::string& icone, Cor cor);
  // The sign-in screens' two forms: check_circle in green, error in the danger red.
  static AvisoEmLinha* sucesso(const std::string& mensagem);  // managed
  static AvisoEmLinha* erro(const std::string& mensagem);     // managed

  Gtk::Label& icone() { return *icone_; }
  Gtk::Label& mensagem() { return mensagem_; }

 private:
  Gtk::Label* icone_;
  Gtk::Label mensagem_;
};

}  // namespace narvo::ui_kit
