#pragma once
// What the tests read of DesktopNavigator: test support, outside the product class.
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::ui_kit::test {

struct DesktopNavigatorTestAccess {
  static std::string currentRoute(const DesktopNavigator& t) { return t.rotaAtual(); }
  static Gtk::Widget* currentPage(const DesktopNavigator& t) { return t.paginaAtual(); }
  static DesktopMessenger& messenger(DesktopNavigator& t) { return *t.mensageiro_; }
};

}  // namespace narvo::ui_kit::test
