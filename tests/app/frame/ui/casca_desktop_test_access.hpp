#pragma once
// What the tests read of CascaDesktop: test support, outside the product class.
#include "app/frame/ui/casca_desktop.hpp"

namespace narvo::frame::test {

struct CascaDesktopTestAccess {
  static BarraLateralDesktop& sidebar(CascaDesktop& t) { return *t.lateral_; }
  static BarraSuperiorDesktop& topBar(CascaDesktop& t) { return *t.superior_; }
  static PaginasDasSecoes& pages(CascaDesktop& t) { return *t.paginas_; }
};

}  // namespace narvo::frame::test
