#include "app/account/senha_nova.hpp"

#include "app/account/input_rules.hpp"

namespace narvo::account {

void SenhaNova::definirNovaSenha(std::string senha) {
  novaSenha_ = std::move(senha);
  if (aoMudar) aoMudar();
}

core::Task<void> SenhaNova::salvar() {
  if (ocupado_ || encerrado_) co_return;
  auto textos = textosDaConta();
  if (!senhaAceita(novaSenha_)) {
    erro_ = textos->passwordRequirementsTitle();
    if (aoMudar) aoMudar();
    co_return;
  }
  if (confirmacao_ != novaSenha_) {
    erro_ = textos->passwordsDoNotMatch();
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
  encerrado_ = !auth_.newPasswordToken().has_value();
  if (aoMudar) aoMudar();
}

void SenhaNova::cancelar() {
  if (ocupado_) return;
  if (aoFechar) aoFechar(ResultadoDaSenhaNova::cancelou);
}

}  // namespace narvo::account
