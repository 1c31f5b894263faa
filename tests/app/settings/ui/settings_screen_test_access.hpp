#pragma once
// What the tests read of SettingsScreen: test support, outside the product class.
#include "app/settings/ui/settings_screen.hpp"

namespace narvo::settings::test {

struct SettingsScreenTestAccess {
  static AbaDeConfiguracoes currentTab(const SettingsScreen& t) { return t.shownTab_; }
  // The section on show (the newest one during a change).
  static Gtk::Widget* currentSection(const SettingsScreen& t) { return t.currentSection_; }
  static const std::vector<SettingsTabItem*>& tabItems(const SettingsScreen& t) { return t.tabItems_; }
  // Whether a section change is animating now.
  static bool inTransition(const SettingsScreen& t) { return t.inTransition(); }
};

}  // namespace narvo::settings::test
