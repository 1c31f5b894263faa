/*
 * Shows a two-page dialog: an e-mail form, then a notice once the state reports the request as
 * sent. Each edit is copied into the state, and both Enter and the Send button run enviar, whose
 * outcome comes back through atualizar. That method picks the page and the set of buttons
 * together, so the two cannot disagree. The dialog closes without a result value.
 */
#include "app/account/ui/dialogo_de_senha_esquecida.hpp"

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/ui/controles_dos_dialogos.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::DialogContextPtr;
using ui_kit::hex;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;
using ui_kit::DialogOptions;
using ui_kit::VarianteDoBotao;

DialogoDeSenhaEsquecida::DialogoDeSenhaEsquecida(DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                                 std::string emailInicial)
    : DialogoDaConta(std::move(contexto), "senha_esquecida", 0, std::move(envio), std::move(emailInicial)),
      email_(Gtk::EntryBuffer::create()) {
  // The text comes from the state because emailInicial has already been moved into it. The buffer
  // is filled before the field exists, so the initial text does not pass through onChanged.
  email_->set_text(estado_.email());

  auto* formulario = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
  formulario->pack_start(
      *ui_kit::rotuloComEstilo(
          l10n::localizedOr(&M::forgotPasswordPrompt,
                            "Digite o e-mail da conta. Vamos mandar um link para criar uma senha nova."),
          ui_kit::paleta::textoSuave, 13.5),
      Gtk::PACK_SHRINK);
  FieldOptions c;
  c.controller = email_;
  c.label = l10n::localizedOr(&M::emailLabel, "E-mail");
  c.autofocus = true;
  c.purpose = Gtk::INPUT_PURPOSE_EMAIL;
  c.onChanged = [this](const std::string& texto) { estado_.definirEmail(texto); };
  c.onSubmitted = [this](const std::string&) { enviar(); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("senha_esquecida_campo");
  formulario->pack_start(*campo_, Gtk::PACK_SHRINK);
  // A second place for errors: this line shows the state's general error, while the field displays
  // the one about its own content.
  formulario->pack_start(rotuloDeErro(erro_, "senha_esquecida_erro"), Gtk::PACK_SHRINK);
  // The page names given to the stack must match the strings atualizar uses to select a page.
  pilha_.add(*formulario, "formulario");

  auto* enviado = ui_kit::rotuloComEstilo(
      l10n::localizedOr(
          &M::resetLinkSentNotice,
          "Se existir uma conta com esse e-mail, o link chega em alguns minutos. Confira também a caixa de spam."),
      ui_kit::paleta::textoClaro, 14);
  enviado->set_name("senha_esquecida_enviado");
  enviado->set_valign(Gtk::ALIGN_START);
  pilha_.add(*enviado, "enviado");
  // The stack takes the height of the visible page instead of the tallest one, so the notice does
  // not keep the space of the form.
  pilha_.set_homogeneous(false);
  pilha_.set_vhomogeneous(false);
  pack_start(pilha_, Gtk::PACK_SHRINK);

  cancelar_ = botaoDoDialogo("senha_esquecida_cancelar", l10n::localizedOr(&M::cancelAction, "Cancelar"),
                             VarianteDoBotao::fantasma);
  enviar_ = botaoDoDialogo("senha_esquecida_enviar", l10n::localizedOr(&M::sendResetLink, "Enviar link"),
                           VarianteDoBotao::primario);
  entendi_ = botaoDoDialogo("senha_esquecida_entendi", l10n::localizedOr(&M::gotItAction, "Entendi"),
                            VarianteDoBotao::primario);
  // The three buttons never show together, so show_all must leave them to atualizar.
  for (auto* b : {cancelar_, enviar_, entendi_}) b->set_no_show_all(true);
  // Set once, as this action does not depend on the state; the other two are set again on each
  // redraw.
  habilitar(*entendi_, true, [this] { contexto_->close(); });

  // Comes last because it draws the first state. It also shows the pages before one is selected,
  // which GTK needs, as a stack does not switch to a hidden child.
  ligarAoEstado();
}

// The task is detached, so nothing here waits for it; progress and failure reach the widgets
// through the state's change callback.
void DialogoDeSenhaEsquecida::enviar() { core::detach(estado_.enviar(), "senha esquecida"); }

void DialogoDeSenhaEsquecida::atualizar() {
  bool enviado = estado_.enviado();
  pilha_.set_visible_child(enviado ? "enviado" : "formulario");
  // No field error is passed on as an empty text, which replaces the message of an earlier
  // attempt.
  campo_->definirErro(estado_.erroDoCampo().value_or(""));
  // The address cannot be edited while a request is running.
  campo_->entrada().set_sensitive(!estado_.ocupado());
  mostrarErro(erro_, estado_.erro());
  // Sending swaps the buttons: Cancel and Send give way to the single acknowledging one.
  cancelar_->set_visible(!enviado);
  enviar_->set_visible(!enviado);
  entendi_->set_visible(enviado);
  habilitar(*cancelar_, !estado_.ocupado(), [this] { contexto_->close(); });
  habilitar(*enviar_, true, [this] { enviar(); });
  enviar_->definirOcupado(estado_.ocupado());
}

// Sets no onClose, so closing the frame runs no cancel on the state; the state can ask the context
// whether the dialog closed, through the hook set in ligarAoEstado.
Gtk::Widget* DialogoDeSenhaEsquecida::construir(DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial) {
  auto* d = Gtk::manage(new DialogoDeSenhaEsquecida(contexto, std::move(envio), std::move(emailInicial)));
  DialogOptions o;
  o.title = l10n::localizedOr(&M::forgotPasswordAction, "Esqueci minha senha");
  o.icon = "lock_reset";
  o.content = d;
  // All three go to the frame up front, although no state shows more than two of them.
  o.actions = {&d->botaoDeCancelar(), &d->botaoDeEnviar(), &d->botaoDeEntendi()};
  return new ui_kit::DialogoDesktop(contexto, o);
}

}  // namespace narvo::account
