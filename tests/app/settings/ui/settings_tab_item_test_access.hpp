#pragma once
// What the tests read of SettingsTabItem: test support, outside the product class.
#include "app/settings/ui/settings_tab_item.hpp"

namespace narvo::settings::test {

struct SettingsTabItemTestAccess {
  // The bar's height as drawn now, in logical px.
  static double barHeight(const SettingsTabItem& t) { return t.alturaDaBarra_; }
};

}  // namespace narvo::settings::test
