/*
 * Runs the account dialogs as awaitable steps. A step finds the AuthProvider through the calling
 * widget, opens its dialog, awaits a std::any and turns it into a typed answer, with a missing
 * value read as not done. The second-factor and new-password steps start only while the provider
 * holds their token, and cancel that pending sign-in when the user gives up. The new-password step
 * can lead straight into the second-factor one.
 */
#include "app/account/ui/dialogos_da_conta.hpp"

#include <glib-object.h>

#include <any>
#include <memory>
#include <optional>

#include "app/account/ui/dialogo_de_segundo_fator.hpp"
#include "app/account/ui/dialogo_de_senha_esquecida.hpp"
#include "app/account/ui/dialogo_de_senha_nova.hpp"
#include "app/account/ui/tela_de_confirmacao_de_email.hpp"
#include "app/core/log/logger.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

using ui_kit::BotaoDesktop;
using ui_kit::DialogContextPtr;
using ui_kit::ButtonOptions;
using ui_kit::DialogOptions;

namespace {

// The AuthProvider the screens find in the widget tree; kept alive across a dialog.
std::shared_ptr<AuthProvider> authDe(Gtk::Widget* contexto) {
  // Gives null when no provider is in scope, so each caller checks before opening anything.
  return ui_kit::scopeOf(contexto).findOrNull<AuthProvider>();
}

// Tells whether a widget still exists after an await: a weak pointer that GObject clears.
class WidgetWatch {
 public:
  // GObject keeps the address of the slot and writes null into it when the widget goes away. The
  // slot therefore lives on the heap at a fixed address, and the class cannot be copied. A null
  // widget registers nothing and counts as not on screen.
  explicit WidgetWatch(Gtk::Widget* w) : alvo_(std::make_unique<gpointer>(w ? w->gobj() : nullptr)) {
    if (*alvo_) g_object_add_weak_pointer(G_OBJECT(*alvo_), alvo_.get());
  }
  // Unregisters before the slot is freed, or GObject would later write into released memory. A
  // null slot has no registration left to remove.
  ~WidgetWatch() {
    if (*alvo_) g_object_remove_weak_pointer(G_OBJECT(*alvo_), alvo_.get());
  }
  WidgetWatch(const WidgetWatch&) = delete;
  WidgetWatch& operator=(const WidgetWatch&) = delete;
  // Stricter than existence: a live widget that is not mapped also gives false.
  bool onScreen() const { return *alvo_ && gtk_widget_get_mapped(GTK_WIDGET(*alvo_)); }

 private:
  std::unique_ptr<gpointer> alvo_;
};

// Shown with a barrier that a click outside does not close.
core::Task<std::any> mostrarSemDispensar(Gtk::Widget* contexto, std::function<Gtk::Widget*(DialogContextPtr)> construtor) {
  ui_kit::ShowDialogOptions opcoes;
  opcoes.barrierDismissible = false;
  return ui_kit::mostrarDialogo(contexto, std::move(construtor), opcoes);
}

// The pointer form of any_cast returns null for an empty value or another type instead of
// throwing. A stored bool read as bool gives its value; read as ResultadoDaSenhaNova it gives
// nullopt.
template <class T>
std::optional<T> valorDe(const std::any& v) {
  if (const T* p = std::any_cast<T>(&v)) return *p;
  return std::nullopt;
}

}  // namespace

// ---- e-mail confirmation ----

core::Task<bool> dialogoDeVerificarEmail(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth) co_return false;
  // The builder holds its own shared pointer, which keeps the provider alive for the dialog that
  // receives it by reference.
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [auth](DialogContextPtr c) {
    return TelaDeConfirmacaoDeEmail::construir(std::move(c), *auth);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  std::any valor = co_await dialogo;
  // A dialog closed without a bool counts as not confirmed.
  bool confirmado = valorDe<bool>(valor).value_or(false);
  if (!confirmado) {
    // A confirmation cut short may still have reached the backend: read the real state.
    try {
      // The reread refreshes the provider but does not change the answer, which stays false. A
      // failure is only logged, so the caller still gets a result and no exception.
      co_await auth->fetchMe();
    } catch (...) {
      core::Logger::warning(std::string("releitura do usuario falhou: ") + failureForLog(std::current_exception()),
                            "dialogoDeVerificarEmail");
    }
  }
  co_return confirmado;
}

// ---- second factor and new password ----

core::Task<bool> passoDeSegundoFator(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  // Without a pending token there is nothing to verify, so no dialog opens.
  if (!auth || !auth->twoFactorToken()) co_return false;
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [auth](DialogContextPtr c) {
    return DialogoDeSegundoFator::construir(std::move(c), *auth);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  std::any valor = co_await dialogo;
  bool verificado = valorDe<bool>(valor).value_or(false);
  // Covers a refusal as well as a close without a value, so no half-finished sign-in stays in the
  // provider.
  if (!verificado) auth->cancelarSegundoFator();
  co_return verificado;
}

core::Task<bool> passoDeSenhaNova(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth || !auth->newPasswordToken()) co_return false;
  // Created before the await, while contexto is still a valid pointer to register.
  auto vigia = std::make_shared<WidgetWatch>(contexto);
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [auth](DialogContextPtr c) {
    return DialogoDeSenhaNova::construir(std::move(c), *auth);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  std::any valor = co_await dialogo;
  // The widget may have gone during the await, and the second-factor step below would use it, so
  // this check comes before any further use of contexto.
  if (!vigia->onScreen()) co_return false;
  std::optional<ResultadoDaSenhaNova> r = valorDe<ResultadoDaSenhaNova>(valor);
  // An empty optional equals neither result, so a close without a value falls through to the
  // cancel at the end.
  if (r == ResultadoDaSenhaNova::entrou) co_return true;
  if (r == ResultadoDaSenhaNova::pedeSegundoFator) {
    // The answer of the second step becomes the answer of this one; a cancel there is handled
    // inside passoDeSegundoFator.
    core::Task<bool> segundo = passoDeSegundoFator(contexto);
    co_return co_await segundo;
  }
  auth->cancelarSenhaNova();
  co_return false;
}

// ---- forgot password ----

core::Task<void> mostrarDialogoDeSenhaEsquecida(Gtk::Widget* contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial) {
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [envio, emailInicial](DialogContextPtr c) {
    return DialogoDeSenhaEsquecida::construir(std::move(c), envio, emailInicial);
  };
  // Uses the default options, not the barrier of mostrarSemDispensar, and reads no result, as this
  // dialog changes no pending sign-in.
  core::Task<std::any> dialogo = ui_kit::mostrarDialogo(contexto, construtor);
  co_await dialogo;
}

// ---- Google link notice ----

Gtk::Widget* dialogoDeLink(DialogContextPtr contexto, AvisoDaLigacaoDoGoogle aviso) {
  // The text depends on which notice the provider reported and on the current language.
  auto* texto = ui_kit::rotuloComEstilo(googleLinkNoticeText(aviso, l10n::currentLocalizations().get()),
                                        ui_kit::paleta::textoSuave, 13.5);
  texto->set_name("aviso_do_google_texto");
  ButtonOptions b;
  b.label = l10n::localizedOr(&M::googleLinkedGotIt, "Entendi");
  b.autofocus = true;
  b.onPressed = [contexto] { contexto->close(); };
  auto* entendi = Gtk::manage(new BotaoDesktop(b));
  entendi->set_name("aviso_do_google_entendi");
  DialogOptions o;
  o.title = l10n::localizedOr(&M::googleLinkedTitle, "Sua conta foi ligada ao Google");
  o.icon = "link";
  o.iconColor = ui_kit::paleta::vermelhoDaMarca;
  o.maxWidth = 500;
  o.content = texto;
  o.actions = {entendi};
  // With Escape and the close button off, and the barrier set by showGoogleLinkNotice, the user
  // has to press the button to dismiss the notice.
  o.closesOnEscape = false;
  o.closeButton = false;
  return new ui_kit::DialogoDesktop(contexto, o);
}

core::Task<void> showGoogleLinkNotice(Gtk::Widget* contexto) {
  std::shared_ptr<AuthProvider> auth = authDe(contexto);
  if (!auth) co_return;
  std::optional<AvisoDaLigacaoDoGoogle> aviso = auth->takeGoogleLinkNotice();
  // No pending notice means no dialog, so a caller may run this without checking first.
  if (!aviso) co_return;
  // A plain copy for the builder to capture, independent of the optional.
  AvisoDaLigacaoDoGoogle qual = *aviso;
  std::function<Gtk::Widget*(DialogContextPtr)> construtor = [qual](DialogContextPtr c) {
    return dialogoDeLink(std::move(c), qual);
  };
  core::Task<std::any> dialogo = mostrarSemDispensar(contexto, construtor);
  co_await dialogo;
}

}  // namespace narvo::account
