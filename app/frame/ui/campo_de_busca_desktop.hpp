#pragma once
// The main shell's search field in the top bar. Main thread only.
#include <gtkmm/box.h>

#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::frame {

// Not a text field: a click opens the search palette.
class CampoDeBuscaDesktop : public ui_kit::AreaInterativaDesktop {
 public:
  explicit CampoDeBuscaDesktop(shell::NavegacaoDesktop& navegacao);

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;

 private:
  Gtk::Box caixa_;
};

}  // namespace narvo::frame
