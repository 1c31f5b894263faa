/*
 * Builds the signed-in page from the AuthProvider found in the widget's scope. The e-mail is read
 * once, while the page is built, and is not refreshed afterwards. A click on the button marks the
 * page as leaving, queues the logout for an idle turn and then shows the button as busy.
 */
#include "app/account/ui/pagina_da_conta.hpp"

#include <glibmm/main.h>

#include <string>

#include "app/account/dialogos_de_conta.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

PaginaDaConta::PaginaDaConta()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(16)), auth_(ui_kit::scopeOf(this).findOrNull<AuthProvider>()) {
  set_name("pagina_da_conta");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  auto* titulo = ui_kit::rotuloComEstilo(l10n::localizedOr(&M::appAccountTitle, "Conta Narvo"),
                                         ui_kit::paleta::textoClaro, 22, 700);
  titulo->set_xalign(0.5);
  pack_start(*titulo, Gtk::PACK_SHRINK);
  std::string email;
  if (auth_ && auth_->user()) {
    auto it = auth_->user()->find("email");
    // A missing user, a missing key or a value that is not a string leaves the label empty.
    if (it != auth_->user()->end() && it->second.is<std::string>()) email = it->second.asString();
  }
  email_.set_text(email);
  email_.set_name("conta_email");
  email_.set_selectable(true);
  ui_kit::estiloDoTexto(email_, ui_kit::paleta::textoSuave, 15);
  pack_start(email_, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions o;
  o.label = l10n::localizedOr(&M::signOutAction, "Sair da conta");
  o.icon = "logout";
  o.variant = ui_kit::VarianteDoBotao::secundario;
  o.autofocus = true;  // the page's one action
  auto* sair = Gtk::manage(new ui_kit::BotaoDesktop(o));
  sair->set_name("conta_sair");
  sair->set_halign(Gtk::ALIGN_CENTER);
  sair->definirAcao([this, sair] {
    // The flag is set before the logout is queued and is not cleared here, so further clicks
    // cannot queue a second one. The queued lambda holds its own shared pointer to the provider
    // and does not touch the page, which may be gone by then.
    if (saindo_ || !auth_) return;
    saindo_ = true;
    // On the next turn: the gate replaces this page when the user is gone.
    Glib::signal_idle().connect_once([auth = auth_] { core::detach(auth->logout(), "PaginaDaConta.sair"); },
                                     ui_kit::kAfterEventPriority);
    // Last: it replaces this very handler.
    sair->definirOcupado(true);
  });
  pack_start(*sair, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace narvo::account
