#pragma once
// The second-factor dialog's state, without its widget: the code or backup-code mode and the
// verification request through AuthProvider.
//
// Main thread only. It stops after every request once it has been told the dialog closed
// (fechado) or once it is destroyed, so late replies change nothing.
#include <functional>
#include <optional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/account/regra_do_campo_de_codigo.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"

namespace narvo::account {

// DialogoDeSegundoFator's state.
class SegundoFator {
 public:
  explicit SegundoFator(AuthProvider& auth) : auth_(auth) {}

  std::function<void()> aoMudar;
  std::function<void(bool verificado)> aoFechar;
  std::function<bool()> fechado;
  // After a refused code while the challenge holds: select the field's text and focus it.
  std::function<void()> aoRecusarCodigo;

  bool backup() const { return backup_; }
  bool ocupado() const { return ocupado_; }
  bool encerrado() const { return encerrado_; }
  const std::optional<std::string>& erro() const { return erro_; }
  const RegraDoCampoDeCodigo& regra() const { return backup_ ? regraDoCodigoDeBackup() : regraDoCodigoNumerico(); }

  // The field's text, trimmed by verificar. Blank does nothing.
  core::Task<void> verificar(std::string codigo);
  // Flips the mode and clears the error; the field is cleared by the widget. Only when idle.
  bool trocarModo();
  void cancelar();

 private:
  AuthProvider& auth_;
  bool backup_ = false;
  bool ocupado_ = false;
  bool encerrado_ = false;
  std::optional<std::string> erro_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::account
