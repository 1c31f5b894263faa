/*
 * Checks the new password locally, then hands it to AuthProvider and turns the reply into a
 * closing result or an error to show. The closing paths leave ocupado_ set, so a later salvar or
 * cancelar does nothing.
 */
#include "app/account/senha_nova.hpp"

#include "app/account/input_rules.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

void SenhaNova::definirNovaSenha(std::string senha) {
  novaSenha_ = std::move(senha);
  if (aoMudar) aoMudar();
}

core::Task<void> SenhaNova::salvar() {
  if (ocupado_ || encerrado_) co_return;
  if (!senhaAceita(novaSenha_)) {
    erro_ = l10n::localizedOr(&M::passwordRequirementsTitle, "Requisitos da senha");
    if (aoMudar) aoMudar();
    co_return;
  }
  if (confirmacao_ != novaSenha_) {
    erro_ = l10n::localizedOr(&M::passwordsDoNotMatch, "As senhas não coincidem");
    if (aoMudar) aoMudar();
    co_return;
  }
  core::LifetimeToken viva = vida_.token();
  ocupado_ = true;
  erro_.reset();
  if (aoMudar) aoMudar();
  core::Result<void> r = co_await auth_.definirSenhaNova(novaSenha_);
  if (!viva || (fechado && fechado())) co_return;
  if (r.isSuccess()) {
    if (aoFechar) aoFechar(ResultadoDaSenhaNova::entrou);
    co_return;
  }
  if (r.error().code() == "TWOFA_REQUIRED") {
    if (aoFechar) aoFechar(ResultadoDaSenhaNova::pedeSegundoFator);
    co_return;
  }
  ocupado_ = false;
  erro_ = textoDeErroExibido(r.error());
  // definirSenhaNova drops its token when the backend answers REDEFINICAO_INVALIDA. No retry can
  // work without it, so salvar refuses from then on; after VALIDATION_ERROR the token is kept and
  // another password can be tried.
  encerrado_ = !auth_.newPasswordToken().has_value();
  if (aoMudar) aoMudar();
}

void SenhaNova::cancelar() {
  if (ocupado_) return;
  if (aoFechar) aoFechar(ResultadoDaSenhaNova::cancelou);
}

}  // namespace narvo::account
