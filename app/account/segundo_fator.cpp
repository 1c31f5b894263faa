/*
 * Drives the second-factor step: sends one code at a time and closes, or shows the error and
 * allows another try.
 */
#include "app/account/segundo_fator.hpp"

#include "app/account/dialogos_de_conta.hpp"
#include "app/core/platform/ascii.hpp"

namespace narvo::account {

core::Task<void> SegundoFator::verificar(std::string codigo) {
  std::string limpo(core::asciiTrim(codigo));
  if (limpo.empty() || ocupado_ || encerrado_) co_return;
  core::LifetimeToken viva = vida_.token();
  ocupado_ = true;
  erro_.reset();
  if (aoMudar) aoMudar();
  core::Result<UserObject> r = co_await auth_.confirmarSegundoFator(limpo, backup_);
  // After success ocupado_ stays true, so a second code or a cancel does nothing.
  if (!viva || (fechado && fechado())) co_return;
  if (r.isSuccess()) {
    if (aoFechar) aoFechar(true);
    co_return;
  }
  ocupado_ = false;
  erro_ = textoDeErroExibido(r.error());
  // Once a refusal leaves no second-factor token, no further code is accepted.
  encerrado_ = !auth_.twoFactorToken().has_value();
  if (aoMudar) aoMudar();
  if (!encerrado_ && aoRecusarCodigo) aoRecusarCodigo();
}

bool SegundoFator::trocarModo() {
  if (ocupado_ || encerrado_) return false;
  backup_ = !backup_;
  erro_.reset();
  if (aoMudar) aoMudar();
  return true;
}

void SegundoFator::cancelar() {
  if (ocupado_) return;
  if (aoFechar) aoFechar(false);
}

}  // namespace narvo::account
