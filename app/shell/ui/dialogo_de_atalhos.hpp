#pragma once
// The keyboard-shortcut help dialog over its content (ShortcutsContent). Main thread only.
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/shell/ui/shortcuts_content.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::shell {

class DialogoDeAtalhos : public ui_kit::DialogoDesktop {
 public:
  // textos null: the built-in texts.
  DialogoDeAtalhos(ui_kit::DialogContextPtr contexto, const l10n::AppLocalizations* textos);
  ShortcutsContent& conteudo() { return *conteudo_; }

 private:
  DialogoDeAtalhos(ui_kit::DialogContextPtr contexto, const l10n::AppLocalizations* textos,
                   ShortcutsContent* conteudo);
  ShortcutsContent* conteudo_;
};

// Shows the help over the whole application (the root navigator, else the context's); the
// barrier, Escape and the close button close it. Completes when it has closed.
core::Task<void> mostrarAjudaDeAtalhos(Gtk::Widget* contexto);

}  // namespace narvo::shell
