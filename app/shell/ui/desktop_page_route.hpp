#pragma once
// The route of a page (rotaDePaginaDesktop): the page's view fades in and slides up from 1.5 % of
// its height on the frame clock. Main thread only.
#include <gtkmm/box.h>

#include <memory>

#include "app/shell/pagina_desktop.hpp"
#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::shell {

inline constexpr int kEntradaDaPaginaMs = 160;
inline constexpr ui_kit::Curva kCurvaDeEntradaDaPagina{0.215, 0.61, 0.355, 1.0};
inline constexpr ui_kit::Curva kCurvaDeSaidaDaPagina{0.55, 0.055, 0.675, 0.19};
inline constexpr double kDeslocamentoDaPagina = 0.015;  // of the page's height

// The view of a page route: the page built with `contexto`, faded and slid in once mapped.
class DesktopPageRoute : public Gtk::Box {
 public:
  DesktopPageRoute(const PaginaPtr& pagina, Gtk::Widget& contexto);

 protected:
  void on_map() override;

 private:
  std::unique_ptr<Gtk::Widget> conteudo_;
  ui_kit::FrameTicker tique_{*this};
};

std::unique_ptr<Gtk::Widget> rotaDePaginaDesktop(const PaginaPtr& pagina, Gtk::Widget& contexto);

}  // namespace narvo::shell
