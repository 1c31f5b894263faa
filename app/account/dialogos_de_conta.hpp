#pragma once
// What the account dialogs decide, without their widgets: the code fields' input rules, the
// password checklist, and one state object per dialog (e-mail confirmation, new password,
// second factor, forgot password) that runs the dialog's requests through AuthProvider. The
// widgets in ui/ show a state and forward the user's actions to it.
//
// Main thread only. A state stops after every request once it has been told the dialog closed
// (fechado) or once it is destroyed, so late replies change nothing.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/auth_provider.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/api_error.hpp"
#include "app/core/errors/result.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::account {

// The input rule of a code field: which typed characters it keeps and how many it holds.
struct RegraDoCampoDeCodigo {
  bool (*aceita)(char32_t c);
  int comprimentoMaximo;
  bool numerico;  // a numeric keyboard
};
// The six-digit code: digits only, at most 6.
const RegraDoCampoDeCodigo& regraDoCodigoNumerico();
// A backup code: ASCII letters, digits and "-", at most 20.
const RegraDoCampoDeCodigo& regraDoCodigoDeBackup();
// "^\d{6}$"
bool codigoDeSeisDigitos(std::string_view codigo);

// Which of the five password rules the text meets, in the checklist's order.
std::array<bool, 5> regrasCumpridas(std::string_view senha);

// A failure's userMessage as the dialogs show it: through the log sanitiser, so a token or
// address that reached the text is masked.
std::string textoDeErroExibido(const core::ApiError& erro);

// The message set the account dialogs speak: the current one, else the Portuguese set (whose
// wording is the dialogs' built-in text).
l10n::AppLocalizationsPtr textosDaConta();

// TelaDeConfirmacaoDeEmail's state.
class ConfirmacaoDeEmail {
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
  bool podeReenviar() const { return !confirmando_ && !reenviando_; }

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
