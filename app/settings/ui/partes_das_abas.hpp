#pragma once
// What the settings tabs build their pages from: named rows and switches, and the card at the
// head of a tab. Main thread only.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/settings/ui/settings_row.hpp"
#include "app/settings/ui/settings_switch.hpp"

namespace narvo::settings {

// A managed row carrying the widget name `nome`.
SettingsRow* linhaDasAbas(const std::string& nome, SettingsRowOptions o);
// A managed switch carrying the widget name `nome`.
SettingsSwitch* interruptorDasAbas(const std::string& nome, bool valor, std::function<void(bool)> mudar,
                                   std::string rotulo);
// A managed horizontal card in the tabs' faint frame, `espaco` logical px between its children.
Gtk::Box* cartaoDasAbas(const std::string& nome, int espaco);

}  // namespace narvo::settings
