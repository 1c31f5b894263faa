#pragma once
// The new-password dialog's state, without its widget: the password and its confirmation, checked
// against the password rules before the request through AuthProvider.
//
// Main thread only. It stops after every request once it has been told the dialog closed
// (fechado) or once it is destroyed, so late replies change nothing.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/account/dialogos_de_conta.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"

namespace narvo::account {

enum class ResultadoDaSenhaNova { entrou, pedeSegundoFator, cancelou };

// DialogoDeSenhaNova's state.
class SenhaNova {
 public:
  explicit SenhaNova(AuthProvider& auth) : auth_(auth) {}

  std::function<void()> aoMudar;
  std::function<void(ResultadoDaSenhaNova)> aoFechar;
  std::function<bool()> fechado;

  const std::string& novaSenha() const { return novaSenha_; }
  bool ocupado() const { return ocupado_; }
  bool encerrado() const { return encerrado_; }
  const std::optional<std::string>& erro() const { return erro_; }
  std::array<bool, 5> regras() const { return regrasCumpridas(novaSenha_); }

  void definirNovaSenha(std::string senha);
  void definirConfirmacao(std::string senha) { confirmacao_ = std::move(senha); }
  // The rules and the confirmation are checked before any request.
  core::Task<void> salvar();
  // Cancel: closes with cancelou, except while busy.
  void cancelar();

 private:
  AuthProvider& auth_;
  std::string novaSenha_, confirmacao_;
  bool ocupado_ = false;
  bool encerrado_ = false;
  std::optional<std::string> erro_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::account
