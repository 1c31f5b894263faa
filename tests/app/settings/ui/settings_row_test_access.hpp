#pragma once
// What the tests read of SettingsRow: test support, outside the product class.
#include "app/settings/ui/settings_row.hpp"

namespace narvo::settings::test {

struct SettingsRowTestAccess {
  static bool trailingStacked(const SettingsRow& t) { return t.empilhado_; }
  static ui_kit::Cor titleColor(const SettingsRow& t) { return t.corDoTitulo(); }
  static Gtk::Label& titleLabel(SettingsRow& t) { return t.titulo_; }
  static Gtk::Label* subtitleLabel(SettingsRow& t) { return t.subtitulo_; }
};

}  // namespace narvo::settings::test
