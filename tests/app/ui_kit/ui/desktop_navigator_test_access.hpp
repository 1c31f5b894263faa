#pragma once
// What the tests read of DesktopNavigator: test support, outside the product class.
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::ui_kit::test {

struct DesktopNavigatorTestAccess {
  static std::string currentRoute(const DesktopNavigator& t) { return t.currentRoute(); }
  static Gtk::Widget* currentPage(const DesktopNavigator& t) { return t.currentPage(); }
  static DesktopMessenger& messenger(DesktopNavigator& t) { return *t.messenger_; }
};

}  // namespace narvo::ui_kit::test
