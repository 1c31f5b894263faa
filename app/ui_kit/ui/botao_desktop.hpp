#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::ui_kit {

struct ButtonOptions {
  std::string label;
  std::function<void()> onPressed;  // absent: disabled
  std::string icon;
  VarianteDoBotao variant = VarianteDoBotao::primario;
  bool busy = false;     // a spinner in place of the icon; disabled
  bool expanded = false;   // fills its row
  bool compact = false;
  bool autofocus = false;
};

class BotaoDesktop : public AreaInterativaDesktop {
 public:
  explicit BotaoDesktop(ButtonOptions opcoes);
  void definirOcupado(bool ocupado);
  void definirAcao(std::function<void()> onPressed);
  // A new caption (the sort and category buttons name the current choice).
  void definirRotulo(const std::string& rotulo);
  // Another caption and icon in place (a button that shows a changing state keeps its focus).
  void definirRotuloEIcone(const std::string& rotulo, const std::string& icone);
  const ButtonOptions& opcoesDoBotao() const { return b_; }

 private:
  void aplicar();
  ButtonOptions b_;
  Gtk::Box linha_;
  Gtk::Spinner spinner_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label rotulo_;
};

}  // namespace narvo::ui_kit
