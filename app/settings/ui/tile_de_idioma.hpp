#pragma once
// A tile of the language tab: the language's own name, and a check mark on the chosen one.
// Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::l10n {
struct UiLanguage;
}

namespace narvo::settings {

// One language tile.
class TileDeIdioma : public ui_kit::AreaInterativaDesktop {
 public:
  TileDeIdioma(const l10n::UiLanguage& idioma, bool selecionado, std::function<void()> escolher);
  bool selecionado() const { return selecionado_; }
  Gtk::Label& rotulo() { return rotulo_; }

 private:
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  bool selecionado_;
  Gtk::Box linha_;
  Gtk::Label rotulo_;
  Gtk::Label* check_ = nullptr;
};

}  // namespace narvo::settings
