#include "app/account/dialogos_de_conta.hpp"

#include "app/account/input_rules.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/platform/ascii.hpp"

namespace narvo::account {

namespace {

bool digitoAscii(char32_t c) { return c >= U'0' && c <= U'9'; }
bool caractereDeBackup(char32_t c) {
  return digitoAscii(c) || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'-';
}

}  // namespace

const RegraDoCampoDeCodigo& regraDoCodigoNumerico() {
  static const RegraDoCampoDeCodigo regra{digitoAscii, 6, true};
  return regra;
}

const RegraDoCampoDeCodigo& regraDoCodigoDeBackup() {
  static const RegraDoCampoDeCodigo regra{caractereDeBackup, 20, false};
  return regra;
}

bool codigoDeSeisDigitos(std::string_view codigo) {
  if (codigo.size() != 6) return false;
  for (char c : codigo)
    if (c < '0' || c > '9') return false;
  return true;
}

std::array<bool, 5> regrasCumpridas(std::string_view senha) {
  std::array<bool, 5> cumpridas{};
  const auto& regras = regrasDaSenha();
  for (std::size_t i = 0; i < regras.size(); ++i) cumpridas[i] = regras[i].cumpridaPor(senha);
  return cumpridas;
}

std::string textoDeErroExibido(const core::ApiError& erro) { return core::sanitizeForLog(erro.userMessage()); }

l10n::AppLocalizationsPtr textosDaConta() {
  if (auto atual = l10n::currentLocalizations()) return atual;
  static const l10n::AppLocalizationsPtr portugues = l10n::lookupAppLocalizations(l10n::AppLocale("pt"));
  return portugues;
}

// ---- e-mail confirmation ----

void ConfirmacaoDeEmail::definirCodigo(std::string codigo) {
  codigo_ = std::move(codigo);
  erro_.reset();
  info_.reset();
  mudou();
}

core::Task<void> ConfirmacaoDeEmail::confirmar() {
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
  if (aoAvisar) aoAvisar(textosDaConta()->emailConfirmedNotice());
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
  if (r.isSuccess() && !auth_.isEmailConfirmationPending()) {
    if (aoFechar) aoFechar(true);
    co_return;
  }
  reenviando_ = false;
  if (r.isSuccess()) info_ = r.valueOrThrow();
  else erro_ = textoDeErroExibido(r.error());
  mudou();
}

// ---- new password ----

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

// ---- second factor ----

core::Task<void> SegundoFator::verificar(std::string codigo) {
  std::string limpo(core::asciiTrim(codigo));
  if (limpo.empty() || ocupado_ || encerrado_) co_return;
  core::LifetimeToken viva = vida_.token();
  ocupado_ = true;
  erro_.reset();
  if (aoMudar) aoMudar();
  core::Result<UserObject> r = co_await auth_.confirmarSegundoFator(limpo, backup_);
  if (!viva || (fechado && fechado())) co_return;
  if (r.isSuccess()) {
    if (aoFechar) aoFechar(true);
    co_return;
  }
  ocupado_ = false;
  erro_ = textoDeErroExibido(r.error());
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

// ---- forgot password ----

SenhaEsquecida::SenhaEsquecida(EnvioDaSenhaEsquecida envio, std::string emailInicial)
    : envio_(std::move(envio)), email_(core::asciiTrim(emailInicial)) {}

std::optional<std::string> SenhaEsquecida::erroDoCampo() const {
  if (!interagiu_ || isValidEmail(email_)) return std::nullopt;
  return textosDaConta()->invalidEmailError();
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
  if (!viva || (fechado && fechado())) co_return;
  ocupado_ = false;
  if (r.isSuccess()) enviado_ = true;
  else erro_ = textoDeErroExibido(r.error());
  if (aoMudar) aoMudar();
}

}  // namespace narvo::account
