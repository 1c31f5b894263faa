#pragma once
// The forgot-password dialog's state, without its widget: the address, its check and the sending
// operation.
//
// Main thread only. It stops after every request once it has been told the dialog closed
// (fechado) or once it is destroyed, so late replies change nothing.
#include <functional>
#include <optional>
#include <string>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/result.hpp"

namespace narvo::account {

// The forgot-password dialog's sending operation: ApiClient::forgotPassword in the program.
using EnvioDaSenhaEsquecida = std::function<core::Task<core::Result<void>>(std::string email)>;

// DialogoDeSenhaEsquecida's state.
class SenhaEsquecida {
 public:
  SenhaEsquecida(EnvioDaSenhaEsquecida envio, std::string emailInicial);

  std::function<void()> aoMudar;
  std::function<bool()> fechado;

  const std::string& email() const { return email_; }
  bool ocupado() const { return ocupado_; }
  bool enviado() const { return enviado_; }
  const std::optional<std::string>& erro() const { return erro_; }
  // The field's message: none until the first interaction, then the invalid-e-mail text while
  // the address is not valid.
  std::optional<std::string> erroDoCampo() const;

  void definirEmail(std::string email);
  // Validates (and marks the form as touched); sends the trimmed address.
  core::Task<void> enviar();

 private:
  EnvioDaSenhaEsquecida envio_;
  std::string email_;
  bool interagiu_ = false;
  bool ocupado_ = false;
  bool enviado_ = false;
  std::optional<std::string> erro_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::account
