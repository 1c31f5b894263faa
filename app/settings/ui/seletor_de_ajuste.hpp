#pragma once
// The drop-down selector of a settings row, by position. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_kit/regras_do_menu.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

namespace test {
struct SeletorDeAjusteTestAccess;
}

// The value-free half of SettingsDropdown: options by position.
class SeletorDeAjuste : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SeletorDeAjusteTestAccess;

 public:
  // marcado: the position of the option equal to the value, if any.
  SeletorDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> marcado,
                  std::function<void(std::size_t)> escolher);
  std::optional<std::size_t> marcado() const { return marcado_; }
  // One entry per option, in order; only the marked one carries the check mark. Choosing one
  // calls the chooser with its position.
  std::vector<ui_kit::ItemDeMenuDesktop> itensDoMenu() const;
  // Opens the shared context menu 240 px wide, its top-right corner 6 px under the button's
  // lower-right corner.
  void abrirMenu();

 private:
  // The shown option's label: the marked one's, else the first's.
  std::string rotuloMostrado() const;
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  std::vector<std::string> rotulos_;
  std::optional<std::size_t> marcado_;
  std::function<void(std::size_t)> escolher_;
  Gtk::Box caixa_;
  Gtk::Label rotulo_;
};

}  // namespace narvo::settings
