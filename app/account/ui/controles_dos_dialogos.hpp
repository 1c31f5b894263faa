#pragma once
// The controls the account dialogs build alike: their action buttons, their error labels and the
// way an action button is enabled. Main thread only.
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::account {

// A managed action button named nome.
ui_kit::BotaoDesktop* botaoDoDialogo(const std::string& nome, const std::string& rotulo, ui_kit::VarianteDoBotao variante);

// Enabled with the action, or disabled.
void habilitar(ui_kit::BotaoDesktop& b, bool sim, std::function<void()> acao);

// Sets r up as a dialog's wrapped red error line named nome, hidden until mostrarErro shows it.
Gtk::Label& rotuloDeErro(Gtk::Label& r, const std::string& nome);
void mostrarErro(Gtk::Label& r, const std::optional<std::string>& erro);

}  // namespace narvo::account
