#pragma once
// What the tests read of SettingsSwitch: test support, outside the product class.
#include "app/settings/ui/settings_switch.hpp"

namespace narvo::settings::test {

struct SettingsSwitchTestAccess {
  // The thumb's place, 0 at the left end to 1 at the right (mid-glide values in between).
  static double thumbPosition(const SettingsSwitch& t) { return t.position_; }
};

}  // namespace narvo::settings::test
