/*
 * Forwards straight to members of the navigator and of the page on its way out, holding no state
 * of its own, so each call reports the values at that moment.
 */
#pragma once
// What the tests read of DesktopNavigator: test support, outside the product class.
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/leaving_page.hpp"

namespace narvo::ui_kit::test {

struct DesktopNavigatorTestAccess {
  static std::string currentRoute(const DesktopNavigator& t) { return t.currentRoute(); }
  static Gtk::Widget* currentPage(const DesktopNavigator& t) { return t.currentPage(); }
  static DesktopMessenger& messenger(DesktopNavigator& t) { return *t.messenger_; }
  // A raw pointer, null while nothing is leaving; check it before dereferencing it for
  // LeavingPageTestAccess.
  static LeavingPage* leavingPage(const DesktopNavigator& t) { return t.leaving_.get(); }
};

struct LeavingPageTestAccess {
  static double opacity(const LeavingPage& l) { return l.opacity_; }
  static double offset(const LeavingPage& l) { return l.offset_; }
  static gint64 elapsedUs(const LeavingPage& l) { return l.elapsedUs_; }
  static int height(const LeavingPage& l) { return l.height_; }
};

}  // namespace narvo::ui_kit::test
