/*
 * Holds the address as typed in email_, checks it, and sends a trimmed copy through the injected
 * envio_. The reply ends as either enviado_ or an error text, and aoMudar announces each change of
 * state.
 */
#include "app/account/senha_esquecida.hpp"

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/input_rules.hpp"
#include "app/core/platform/ascii.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

SenhaEsquecida::SenhaEsquecida(EnvioDaSenhaEsquecida envio, std::string emailInicial)
    : envio_(std::move(envio)), email_(core::asciiTrim(emailInicial)) {}

std::optional<std::string> SenhaEsquecida::erroDoCampo() const {
  // The first interaction is either an edit or an attempt to send, so an untouched empty field
  // shows no error.
  if (!interagiu_ || isValidEmail(email_)) return std::nullopt;
  return l10n::localizedOr(&M::invalidEmailError, "Por favor, insira um email válido.");
}

void SenhaEsquecida::definirEmail(std::string email) {
  email_ = std::move(email);
  interagiu_ = true;
  if (aoMudar) aoMudar();
}

core::Task<void> SenhaEsquecida::enviar() {
  if (ocupado_) co_return;
  interagiu_ = true;
  if (!isValidEmail(email_)) {
    if (aoMudar) aoMudar();
    co_return;
  }
  core::LifetimeToken viva = vida_.token();
  ocupado_ = true;
  erro_.reset();
  if (aoMudar) aoMudar();
  std::string endereco(core::asciiTrim(email_));
  core::Task<core::Result<void>> pedido = envio_(std::move(endereco));
  core::Result<void> r = co_await pedido;
  // viva is tested first: if the object was destroyed during the wait, reading fechado would touch
  // freed memory.
  if (!viva || (fechado && fechado())) co_return;
  ocupado_ = false;
  if (r.isSuccess()) enviado_ = true;
  else erro_ = textoDeErroExibido(r.error());
  if (aoMudar) aoMudar();
}

}  // namespace narvo::account
