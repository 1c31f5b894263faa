#pragma once
// Small components placed around form fields: an inline success or error notice, a text link and a
// numbered instruction step. They hold no state; texts come from the caller. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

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

// An inline link: grey text, white and underlined while hovered or focused; a click, Enter or
// Space runs `aoClicar`.
class LinkDeTexto : public AreaInterativaDesktop {
 public:
  LinkDeTexto(const std::string& texto, std::function<void()> aoClicar);
  Gtk::Label& rotulo() { return rotulo_; }

 private:
  Gtk::Label rotulo_;
};

// One numbered step: the number in a small circle, then the text, wrapping.
class PassoNumerado : public Gtk::Box {
 public:
  PassoNumerado(const std::string& numero, const std::string& texto);
  Gtk::Label& texto() { return texto_; }

 private:
  Gtk::Label numero_;
  Gtk::Label texto_;
};

// Line height of a label's text as a factor of its font size.
void definirAlturaDaLinha(Gtk::Label& rotulo, double fator);

std::string cssDePecasDeFormulario(double zoom);

}  // namespace narvo::ui_kit
