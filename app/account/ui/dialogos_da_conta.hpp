#pragma once
// Showing the account dialogs on the kit's dialog frame: the e-mail confirmation, the steps that
// open the new-password and second-factor dialogs and decide the sign-in, the forgot-password
// dialog and the Google-link notice. The dialogs' contents live in files named after them, each
// showing one state of app/account.
// The controls carry widget names ("senha_nova_campo", "segundo_fator_verificar", ...) so tests
// and accessibility tools find them. Main thread only.
#include <gtkmm/widget.h>

#include <string>

#include "app/account/auth_messages.hpp"
#include "app/account/senha_esquecida.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::account {

// Shows the e-mail confirmation over the application (a barrier click does not close it); true
// only when it closed with true. Any other close re-reads the user from the backend, because a
// confirmation cut short by Escape may still have gone through.
core::Task<bool> dialogoDeVerificarEmail(Gtk::Widget* contexto);

// The steps the sign-in screen runs when a sign-in stopped half-way. Each answers whether the
// user is signed in now; a step that does not end signed in drops its pending token.
core::Task<bool> passoDeSegundoFator(Gtk::Widget* contexto);
core::Task<bool> passoDeSenhaNova(Gtk::Widget* contexto);

// Shown by the sign-in screen with ApiClient::forgotPassword; a click outside closes it.
core::Task<void> mostrarDialogoDeSenhaEsquecida(Gtk::Widget* contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial);

// The Google-link notice dialog for a notice, and showGoogleLinkNotice: takes the provider's
// pending notice and, when there is one, shows it (a barrier click does not close it).
Gtk::Widget* dialogoDeLink(ui_kit::DialogContextPtr contexto, AvisoDaLigacaoDoGoogle aviso);
core::Task<void> showGoogleLinkNotice(Gtk::Widget* contexto);

}  // namespace narvo::account
