#pragma once
// The e-mail confirmation dialog's state, without its widget: the code, the confirm and resend
// requests through AuthProvider, and their error and info texts.
//
// Main thread only. It stops after every request once it has been told the dialog closed
// (fechado) or once it is destroyed, so late replies change nothing.
#include <functional>
#include <optional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/account/dialogos_de_conta.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"

namespace narvo::account {

namespace test {
struct ConfirmacaoDeEmailTestAccess;
}

// TelaDeConfirmacaoDeEmail's state.
class ConfirmacaoDeEmail {
  // The tests reach its state through it.
  friend struct test::ConfirmacaoDeEmailTestAccess;

 public:
  explicit ConfirmacaoDeEmail(AuthProvider& auth) : auth_(auth) {}

  std::function<void()> aoMudar;                          // redraw
  std::function<void(bool resultado)> aoFechar;           // close the dialog with this result
  std::function<void(const std::string& texto)> aoAvisar;  // the toast after a confirmation
  std::function<bool()> fechado;                          // the dialog is closed already

  const std::string& codigo() const { return codigo_; }
  bool confirmando() const { return confirmando_; }
  bool reenviando() const { return reenviando_; }
  const std::optional<std::string>& erro() const { return erro_; }
  const std::optional<std::string>& info() const { return info_; }
  bool podeConfirmar() const { return !confirmando_ && codigoDeSeisDigitos(codigo_); }

  // Each change of the field clears the error and info texts.
  void definirCodigo(std::string codigo);
  core::Task<void> confirmar();
  core::Task<void> reenviar();

 private:
  bool acabou(const core::LifetimeToken& viva) const { return !viva || (fechado && fechado()); }
  void mudou() {
    if (aoMudar) aoMudar();
  }
  AuthProvider& auth_;
  std::string codigo_;
  bool confirmando_ = false;
  bool reenviando_ = false;
  std::optional<std::string> erro_;
  std::optional<std::string> info_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::account
