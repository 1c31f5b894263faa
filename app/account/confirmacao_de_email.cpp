/*
 * Runs the confirm and resend requests of the e-mail dialog and turns each result into a text or a
 * close. Either request can find the address confirmed; the dialog then closes with true.
 */
#include "app/account/confirmacao_de_email.hpp"

#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

void ConfirmacaoDeEmail::definirCodigo(std::string codigo) {
  codigo_ = std::move(codigo);
  erro_.reset();
  info_.reset();
  mudou();
}

core::Task<void> ConfirmacaoDeEmail::confirmar() {
  // This also refuses a second confirm while one runs, since podeConfirmar() reads confirmando_.
  if (!podeConfirmar()) co_return;
  core::LifetimeToken viva = vida_.token();
  confirmando_ = true;
  erro_.reset();
  info_.reset();
  mudou();
  core::Result<UserObject> r = co_await auth_.confirmarEmail(codigo_);
  if (acabou(viva)) co_return;
  if (r.isFailure()) {
    confirmando_ = false;
    erro_ = textoDeErroExibido(r.error());
    mudou();
    co_return;
  }
  // Confirming stays set until the dialog is gone.
  if (aoAvisar) aoAvisar(l10n::localizedOr(&M::emailConfirmedNotice, "E-mail confirmado."));
  if (aoFechar) aoFechar(true);
}

core::Task<void> ConfirmacaoDeEmail::reenviar() {
  if (reenviando_) co_return;
  core::LifetimeToken viva = vida_.token();
  reenviando_ = true;
  erro_.reset();
  info_.reset();
  mudou();
  core::Result<std::string> r = co_await auth_.reenviarCodigo();
  if (acabou(viva)) co_return;
  // The resend succeeded but nothing is pending any more, so there is no code to wait for;
  // reenviando_ stays set while the dialog closes.
  if (r.isSuccess() && !auth_.isEmailConfirmationPending()) {
    if (aoFechar) aoFechar(true);
    co_return;
  }
  reenviando_ = false;
  if (r.isSuccess()) info_ = r.valueOrThrow();
  else erro_ = textoDeErroExibido(r.error());
  mudou();
}

}  // namespace narvo::account
