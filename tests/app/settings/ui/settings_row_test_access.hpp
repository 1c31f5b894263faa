#pragma once
// What the tests read of SettingsRow: test support, outside the product class.
#include "app/settings/ui/settings_row.hpp"

namespace narvo::settings::test {

struct SettingsRowTestAccess {
  static bool trailingStacked(const SettingsRow& t) { return t.stacked_; }
  static ui_kit::Cor titleColor(const SettingsRow& t) { return t.titleColor(); }
  static ui_kit::Cor iconColor(const SettingsRow& t) { return t.iconColor(); }
  static Gtk::Label& titleLabel(SettingsRow& t) { return t.title_; }
  static Gtk::Label* subtitleLabel(SettingsRow& t) { return t.subtitle_; }
};

}  // namespace narvo::settings::test
