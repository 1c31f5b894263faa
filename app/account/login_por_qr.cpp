/*
 * Runs a QR sign-in from the request for a session to the stored tokens. Creating a session starts
 * two timers, one for the countdown and one for the status polls; an approved poll stops both and
 * hands its reply to the step that saves the tokens and logs in. The coroutines share the object's
 * state, so after a wait they check a lifetime token first and then the generation number, which a
 * new session or a stop advances. State changes end in mudou(), so the view can redraw.
 */
#include "app/account/login_por_qr.hpp"

#include <cmath>
#include <cstdio>

#include "app/account/auth_messages.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/reporting/analytics_service.hpp"

namespace narvo::account {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// Only the clock and the login recorder get defaults; api and auth are dereferenced unchecked
// later, so the caller must set them.
LoginPorQr::Dependencies comPadroes(LoginPorQr::Dependencies d) {
  if (!d.clock) d.clock = &core::defaultClock();
  if (!d.recordLogin) d.recordLogin = [](const std::string& m) { core::AnalyticsService::instance().registrarLogin(m); };
  return d;
}

// A missing key and a value of another type both give no text.
std::optional<std::string> textoEm(const EncodableMap& m, const char* chave) {
  auto it = m.find(chave);
  if (it == m.end() || !it->second.is<std::string>()) return std::nullopt;
  return it->second.asString();
}

// "codigo" may come as any value; shown as text.
std::optional<std::string> comoTexto(const EncodableMap& m, const char* chave) {
  auto it = m.find(chave);
  if (it == m.end()) return std::nullopt;
  const EncodableValue& v = it->second;
  if (v.is<std::string>()) return v.asString();
  if (v.is<std::int64_t>()) return std::to_string(v.asInt());
  if (v.is<bool>()) return v.asBool() ? "true" : "false";
  if (v.is<double>()) {
    char b[32];
    // "%g" drops trailing zeros, so 42.0 is shown as "42".
    std::snprintf(b, sizeof b, "%g", std::get<double>(v));
    return std::string(b);
  }
  return std::nullopt;
}

std::string textoGenerico() {
  return l10n::localizedOr([](const l10n::AppLocalizations& t) { return t.qrSignInFailed(); },
                         "Não foi possível entrar pelo QR code. Tente um código novo.");
}
std::string textoExpirado() {
  return l10n::localizedOr([](const l10n::AppLocalizations& t) { return t.qrCodeExpired(); }, "Este código expirou. Gere um novo.");
}

}  // namespace

std::string tempoRestanteTexto(std::chrono::seconds restante) {
  // Negative time is shown as zero: 125 s gives "2:05", -3 s gives "0:00".
  long long s = std::max<long long>(0, restante.count());
  char b[32];
  std::snprintf(b, sizeof b, "%lld:%02lld", s / 60, s % 60);
  return b;
}

// The timers take the clock from deps_, which is declared before them and so is already filled in
// by comPadroes.
LoginPorQr::LoginPorQr(Dependencies dependencies)
    : deps_(comPadroes(std::move(dependencies))),
      consulta_(*deps_.clock),
      contagem_(*deps_.clock),
      limiteDaAutorizacao_(*deps_.clock) {}

LoginPorQr::~LoginPorQr() = default;

void LoginPorQr::pararTemporizadores() {
  consulta_.cancel();
  contagem_.cancel();
}

void LoginPorQr::parar() {
  ativo_ = false;
  // Requests still waiting hold the old number, so vigente() turns false for them.
  ++geracao_;
  pararTemporizadores();
  limiteDaAutorizacao_.cancel();
}

void LoginPorQr::falhar(std::string texto) {
  pararTemporizadores();
  limiteDaAutorizacao_.cancel();
  autorizado_ = false;
  criando_ = false;
  erro_ = core::sanitizeForLog(texto);
  // With no session id consultar() sends nothing, and falhou() holds until a new session is
  // created.
  sessionId_.reset();
  mudou();
}

core::Task<void> LoginPorQr::criarSessao() {
  pararTemporizadores();
  limiteDaAutorizacao_.cancel();
  ativo_ = true;
  unsigned geracao = ++geracao_;
  core::LifetimeToken viva = vida_.token();
  criando_ = true;
  autorizado_ = false;
  erro_.reset();
  falhas_ = 0;
  sessionId_.reset();
  mudou();
  core::Result<EncodableMap> r = co_await deps_.api->createQrLoginSession();
  // The lifetime token comes first: if the object is gone, vigente() must not read its members.
  if (!viva || !vigente(geracao)) co_return;
  criando_ = false;
  bool aceita = false;
  if (r.isSuccess()) {
    auto it = r.valueOrThrow().find("success");
    // A reply counts only when "success" is present, is a bool and is true.
    aceita = it != r.valueOrThrow().end() && it->second.is<bool>() && it->second.asBool();
  }
  if (!aceita) {
    erro_ = core::sanitizeForLog(r.isFailure() && !r.error().userMessage().empty() ? r.error().userMessage() : textoGenerico());
    mudou();
    co_return;
  }
  const EncodableMap& sessao = r.valueOrThrow();
  sessionId_ = textoEm(sessao, "sessionId");
  pollSecret_ = textoEm(sessao, "pollSecret");
  qrData_ = textoEm(sessao, "qrData");
  codigo_ = comoTexto(sessao, "codigo");
  std::optional<core::DateTime> expira;
  if (auto texto = textoEm(sessao, "expiresAt")) expira = core::tryParseDateTime(*texto);
  // A missing or unreadable expiry falls back to 300 s from now.
  expira_ = expira ? *expira : deps_.clock->wallNow() + kValidadePadraoDoQr;
  // The expiry is checked before any timer starts: a code already expired sends no poll.
  atualizarContagem();
  // Also taken when the code had already expired, because atualizarContagem() has just cleared the
  // id.
  if (!sessionId_) {
    mudou();
    co_return;
  }
  contagem_.start(std::chrono::seconds(1), [this] { atualizarContagem(); });
  consulta_.start(kIntervaloDaConsulta, [this] { core::detach(consultar(), "consulta do QR"); });
  mudou();
}

void LoginPorQr::atualizarContagem() {
  if (!expira_ || !ativo_) return;
  // The cast cuts fractions, so with 0.9 s left the code already counts as expired.
  auto falta = std::chrono::duration_cast<std::chrono::seconds>(*expira_ - deps_.clock->wallNow());
  if (falta.count() > 0) {
    restante_ = falta;
    mudou();
    return;
  }
  pararTemporizadores();
  restante_ = std::chrono::seconds(0);
  erro_ = textoExpirado();
  // Makes a poll still on its way drop its answer, since its copy of the id no longer matches.
  sessionId_.reset();
  mudou();
}

core::Task<void> LoginPorQr::consultar() {
  if (!sessionId_ || consultando_ || autorizado_ || !ativo_) co_return;
  std::string sessao = *sessionId_;
  unsigned geracao = geracao_;
  core::LifetimeToken viva = vida_.token();
  consultando_ = true;
  // Starts as a failure, so an exception from the request leaves a failed result behind.
  core::Result<EncodableMap> r = core::Failure(core::ApiError::network());
  try {
    r = co_await deps_.api->pollQrLoginStatus(sessao, pollSecret_);
  } catch (...) {
    // Counted as a failed poll below.
  }
  if (!viva) co_return;
  // Cleared before the stale-answer check; otherwise an answer to an old session would block the
  // polls of the new one for good.
  consultando_ = false;
  if (!vigente(geracao) || sessionId_ != sessao || autorizado_) co_return;
  if (r.isFailure() || r.valueOrThrow().empty()) {
    ++falhas_;
    // Four failures in a row are tolerated and the fifth ends the session; a good answer resets
    // the count.
    if (falhas_ > kFalhasToleradasDoQr) falhar(textoGenerico());
    co_return;
  }
  falhas_ = 0;
  EncodableMap resposta = r.valueOrThrow();
  std::optional<std::string> status = textoEm(resposta, "status");
  if (status == "authorized") {
    pararTemporizadores();
    // Set before the sign-in starts, so that no further poll is sent or acted on.
    autorizado_ = true;
    mudou();
    core::detach(aoAutorizar(std::move(resposta), geracao), "aprovacao do QR");
  } else if (status == "expired") {
    pararTemporizadores();
    erro_ = textoExpirado();
    sessionId_.reset();
    mudou();
  }
}

core::Task<void> LoginPorQr::aoAutorizar(EncodableMap resposta, unsigned geracao) {
  core::LifetimeToken viva = vida_.token();
  std::optional<std::string> token = textoEm(resposta, "token");
  if (!token) {
    core::Logger::warning("sessao QR autorizada sem token", "LoginPorQr");
    falhar(textoGenerico());
    co_return;
  }
  // Nothing signs this computer in for ever "authorized": without a user by the limit, the
  // failed state offers a new code (the tokens stay stored).
  limiteDaAutorizacao_.start(kLimiteDaAutorizacao, [this, geracao] {
    // The timer is not cancelled after a successful sign-in; when it fires, a present user makes
    // it do nothing.
    if (vigente(geracao) && autorizado_ && !deps_.auth->user()) falhar(textoGenerico());
  });
  std::exception_ptr erro;
  try {
    co_await deps_.auth->saveSessionTokens(*token, textoEm(resposta, "refresh_token"));
    if (!viva || !vigente(geracao)) co_return;
    co_await deps_.auth->tryAutoLogin();
    if (!viva || !vigente(geracao)) co_return;
    deps_.recordLogin("qr");
    if (deps_.syncAccounts) {
      core::Task<void> sincronizar = deps_.syncAccounts();
      co_await sincronizar;
    }
  } catch (...) {
    // Kept until after the block, so the lifetime and generation checks run before falhar()
    // touches any member.
    erro = std::current_exception();
  }
  if (!viva || !vigente(geracao)) co_return;
  if (erro) {
    core::Logger::warning("entrada pelo QR falhou: " + failureForLog(erro), "LoginPorQr");
    falhar(textoGenerico());
  }
}

}  // namespace narvo::account
