#pragma once
// What the tests read of AreaInterativaDesktop: test support, outside the product class.
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::ui_kit::test {

struct AreaInterativaDesktopTestAccess {
  static bool ringVisible(const AreaInterativaDesktop& t) { return t.anel_ && t.estado().focused; }
};

}  // namespace narvo::ui_kit::test
