/*
 * Holds the sign-in card's state and decides what a submit, a mode switch or a Google attempt does
 * to it. enviar() validates the fields and then hands over to entrar() or criarConta(); a Google
 * attempt runs in fluxoDoGoogle(), whose task is kept so that others can wait for its end. The
 * busy and Google flags keep these paths apart. Each coroutine that goes on to use the state after
 * a wait checks its lifetime token first, because the screen may be gone by then. Changes reach
 * the screen through mudou().
 */
#include "app/account/entrada_de_conta.hpp"

#include "app/account/auth_messages.hpp"
#include "app/account/dialogos_de_conta.hpp"
#include "app/account/input_rules.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

namespace {

// Trims ASCII white space at both ends and keeps it inside: for "  a b " the first kept index is 2
// and the last 4, so 3 characters, "a b", come back. A blank text gives an empty one.
std::string aparado(const std::string& s) {
  const char* brancos = " \t\n\r\f\v";
  std::size_t i = s.find_first_not_of(brancos);
  if (i == std::string::npos) return {};
  return s.substr(i, s.find_last_not_of(brancos) - i + 1);
}

// Every text the card shows passes the sanitiser; an empty one shows nothing.
std::optional<std::string> exibido(const std::optional<std::string>& texto) {
  if (!texto || texto->empty()) return std::nullopt;
  return core::sanitizeForLog(*texto);
}

// Code points of a UTF-8 text.
std::size_t caracteres(const std::string& s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "é", two bytes, adds
  // 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string textoDaExcecao(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "?";
  }
}

}  // namespace

std::optional<std::string> mensagemDaFalhaDoGoogle(MotivoDaFalhaDoGoogle motivo) {
  switch (motivo) {
    case MotivoDaFalhaDoGoogle::cancelado:
      // With no text the card stays quiet, as the user ended the attempt.
      return std::nullopt;
    case MotivoDaFalhaDoGoogle::navegadorNaoAbriu:
      return l10n::localizedOr(&M::googleSignInBrowserFailed,
                               "Não foi possível abrir o navegador. Tente de novo ou entre com e-mail e senha.");
    case MotivoDaFalhaDoGoogle::tempoEsgotado:
      return l10n::localizedOr(&M::googleSignInTimedOut,
                               "O login com o Google demorou demais e foi cancelado. Tente de novo.");
    case MotivoDaFalhaDoGoogle::rede:
      return l10n::localizedOr(&M::connectionErrorTryAgain,
                               "Erro de conexão. Verifique sua internet e tente novamente.");
    case MotivoDaFalhaDoGoogle::naoConfigurado:
    case MotivoDaFalhaDoGoogle::recusado:
    case MotivoDaFalhaDoGoogle::respostaInvalida:
      break;
  }
  return l10n::localizedOr(&M::googleSignInError, "Erro ao entrar com o Google.");
}

std::string textoDoErroLancado(std::string texto) {
  static constexpr std::string_view kPrefixo = "Exception: ";
  if (texto.starts_with(kPrefixo)) texto.erase(0, kPrefixo.size());
  return core::sanitizeForLog(texto);
}

EntradaDeConta::EntradaDeConta(AuthProvider& auth, bool google) : auth_(auth), google_(google) {
  // The account's error texts name the Google button only when this screen has one.
  setGoogleSignInOffered(google);
  // The lambda keeps this, which stays valid for the member's lifetime because the class cannot be
  // copied.
  entrarComSenha = [this](std::string email, std::string senha) { return auth_.login(std::move(email), std::move(senha)); };
}

EntradaDeConta::~EntradaDeConta() {
  // The token is revoked before cancel(), so whatever the cancel wakes already finds the state
  // gone.
  vida_.revoke();
  // Leaving the screen ends a running attempt; its flow sees the state gone and stops.
  if (fluxoGoogle_) fluxoGoogle_->cancel();
}

void EntradaDeConta::mudou() {
  if (aoMudar) aoMudar();
}

void EntradaDeConta::definirEmail(std::string texto) {
  // An unchanged text causes no redraw, so a screen that writes the text back while redrawing does
  // not loop.
  if (texto == email_) return;
  email_ = std::move(texto);
  mudou();
}

void EntradaDeConta::definirSenha(std::string texto) {
  if (texto == senha_) return;
  senha_ = std::move(texto);
  mudou();
}

void EntradaDeConta::definirConfirmacao(std::string texto) {
  if (texto == confirmacao_) return;
  confirmacao_ = std::move(texto);
  mudou();
}

std::optional<std::string> EntradaDeConta::erroDoEmail() const {
  if (!mostrarErros_) return std::nullopt;
  if (aparado(email_).empty()) return l10n::localizedOr(&M::emailRequiredError, "Email é obrigatório");
  if (!isValidEmail(email_)) return l10n::localizedOr(&M::invalidEmailError, "Por favor, insira um email válido.");
  return std::nullopt;
}

std::optional<std::string> EntradaDeConta::erroDaSenha() const {
  if (!mostrarErros_) return std::nullopt;
  // Sign-in keeps the old accounts' short passwords working (4, not 8); a new account needs
  // the strong rules. Counted in characters, not bytes.
  const bool recusada = modo_ == ModoDeEntrada::criar ? !senhaForte(senha_)
                                                      : caracteres(senha_) < 4;
  if (senha_.empty() || recusada)
    return l10n::localizedOr(&M::passwordLengthRule, "Sua senha deve conter entre 4 e 60 caracteres.");
  return std::nullopt;
}

std::optional<std::string> EntradaDeConta::erroDaConfirmacao() const {
  if (!mostrarErros_ || modo_ != ModoDeEntrada::criar) return std::nullopt;
  if (confirmacao_ != senha_) return l10n::localizedOr(&M::passwordsDoNotMatch, "As senhas não coincidem");
  return std::nullopt;
}

bool EntradaDeConta::valido() const {
  // The rules are read as if the errors were shown.
  EntradaDeConta& eu = const_cast<EntradaDeConta&>(*this);
  const bool antes = eu.mostrarErros_;
  // No redraw runs until the flag is put back, so the forced errors never reach the screen.
  eu.mostrarErros_ = true;
  const bool ok = !erroDoEmail() && !erroDaSenha() && !erroDaConfirmacao();
  eu.mostrarErros_ = antes;
  return ok;
}

bool EntradaDeConta::mostrarBloqueio() const {
  // Another error text takes precedence over the banner.
  return auth_.blockedAccount() && !erro_ && !auth_.errorMessage();
}

bool EntradaDeConta::mostrarPainelDeQr(double larguraLogica) const {
  return modo_ == ModoDeEntrada::entrar && larguraLogica >= kLarguraDoPainelDeQr;
}

// In `entrar` the password field submits; in `criar` it leads to the confirmation field, which
// submits.
void EntradaDeConta::enterNoCampo(Campo campo) {
  switch (campo) {
    case Campo::email:
      if (focar) focar(Campo::senha);
      return;
    case Campo::senha:
      if (modo_ == ModoDeEntrada::criar) {
        if (focar) focar(Campo::confirmacao);
        return;
      }
      break;
    case Campo::confirmacao:
      break;
  }
  core::detach(enviar(), "EntradaDeConta.enviar");
}

core::Task<void> EntradaDeConta::enviar() {
  // Once the Google token is being exchanged, a submit is ignored. Before that, the attempt is
  // still waiting for the browser, so the submit cancels it and waits for its end.
  if (ocupado_ || googleTrocando_) co_return;
  core::LifetimeToken viva = vida_.token();
  if (googleRodando_) {
    core::Task<void> cancelamento = cancelarEAguardarGoogle();
    co_await cancelamento;
    if (!viva) co_return;
  }
  // The flag stays on after a failed check, so the field errors follow the user's next edits until
  // a mode switch or a new account turns it off.
  mostrarErros_ = true;
  erro_.reset();
  sucesso_.reset();
  if (!valido()) {
    mudou();
    co_return;
  }
  if (modo_ == ModoDeEntrada::entrar) {
    core::Task<void> passo = entrar(viva);
    co_await passo;
  } else {
    core::Task<void> passo = criarConta(viva);
    co_await passo;
  }
}

core::Task<void> EntradaDeConta::entrar(core::LifetimeToken viva) {
  ocupado_ = true;
  mudou();
  bool entrou = false;
  std::exception_ptr falha;
  try {
    core::Task<bool> pedido = entrarComSenha(aparado(email_), senha_);
    entrou = co_await pedido;
  } catch (...) {
    // The exception is stored rather than handled here, so one lifetime check below covers success
    // and failure before a member is touched.
    falha = std::current_exception();
  }
  if (!viva) co_return;
  if (falha) {
    const std::string detalhe = textoDoErroLancado(textoDaExcecao(falha));
    erro_ = l10n::localizedOr([&](const l10n::AppLocalizations& m) { return m.signInErrorWithDetail(detalhe); },
                              "Erro ao fazer login: " + detalhe);
    ocupado_ = false;
    mudou();
    co_return;
  }
  ocupado_ = false;
  if (entrou) {
    mudou();
    co_return;
  }
  // A refused login that left a token behind is not an error but needs a further step. The second
  // factor comes first when both tokens are there.
  if (auth_.twoFactorToken() || auth_.newPasswordToken()) {
    const bool segundoFator = auth_.twoFactorToken().has_value();
    mudou();
    auto& passo = segundoFator ? passoDeSegundoFator : passoDeSenhaNova;
    if (passo) {
      core::Task<bool> dialogo = passo();
      co_await dialogo;
    }
    // The dialog may have stayed open longer than this state lived.
    if (!viva) co_return;
    ocupado_ = false;
    mudou();
    co_return;
  }
  erro_ = exibido(auth_.errorMessage());
  if (!erro_) erro_ = l10n::localizedOr(&M::signInFailedTryAgain, "Não foi possível entrar. Tente novamente.");
  mudou();
}

core::Task<void> EntradaDeConta::criarConta(core::LifetimeToken viva) {
  ocupado_ = true;
  mudou();
  // The trimmed address is kept in the frame, so the field later shows the one that was registered
  // even if it was edited meanwhile.
  std::string email = aparado(email_);
  RegisterResult r;
  std::exception_ptr falha;
  try {
    core::Task<RegisterResult> pedido = auth_.registerAccount(email, senha_, confirmacao_);
    r = co_await pedido;
  } catch (...) {
    falha = std::current_exception();
  }
  if (!viva) co_return;
  if (!falha) {
    if (r.success) {
      // The mode is set directly because trocarModo() would clear the success text and move the
      // focus to the e-mail field.
      modo_ = ModoDeEntrada::entrar;
      sucesso_ = exibido(r.message);
      senha_.clear();
      confirmacao_.clear();
      mostrarErros_ = false;
      email_ = email;
    } else {
      erro_ = exibido(r.message);
      if (!erro_) erro_ = exibido(auth_.errorMessage());
    }
  }
  // The card is usable again before a stored failure is thrown on to the awaiting caller.
  ocupado_ = false;
  mudou();
  if (falha) std::rethrow_exception(falha);
  // The focus moves only after the redraw, when the card already shows the sign-in mode with the
  // address filled in.
  if (r.success && focar) focar(Campo::senha);
}

void EntradaDeConta::trocarModo(ModoDeEntrada modo) {
  if (modo == modo_) return;
  modo_ = modo;
  erro_.reset();
  sucesso_.reset();
  mostrarErros_ = false;
  auth_.clearBlockedAccount();
  mudou();
  if (focar) focar(Campo::email);
}

core::Task<void> EntradaDeConta::iniciarGoogle() {
  if (!google_) return core::Task<void>::fromValue();
  // A second call gets the task of the running attempt instead of starting another; with a
  // password request running it gets the last task, or a finished one if there was none.
  if (ocupado_ || googleRodando_) return tarefaDoGoogle_ ? *tarefaDoGoogle_ : core::Task<void>::fromValue();
  tarefaDoGoogle_ = fluxoDoGoogle(vida_.token());
  return *tarefaDoGoogle_;
}

core::Task<void> EntradaDeConta::fluxoDoGoogle(core::LifetimeToken viva) {
  std::function<void()> aoReceber = [this, viva] {
    if (viva && trazerParaFrente) trazerParaFrente();
  };
  // The frame holds the attempt: it lives until its start() has ended, even after the screen.
  std::shared_ptr<GoogleLoopbackSignIn> fluxo = criarGoogle ? criarGoogle(std::move(aoReceber)) : nullptr;
  if (!fluxo) co_return;
  // Set before the first wait, so cancelarGoogle() can reach the attempt from the start.
  fluxoGoogle_ = fluxo;
  googleRodando_ = true;
  erro_.reset();
  sucesso_.reset();
  auth_.clearBlockedAccount();
  mudou();
  std::exception_ptr falha;
  bool pedeSegundoFator = false;
  try {
    core::Task<GoogleSignInOutcome> inicio = fluxo->start();
    GoogleSignInOutcome resultado = co_await inicio;
    if (!viva) co_return;
    if (!resultado.idToken) {
      // A cancelled attempt has a reason but no text, so erro_ stays empty.
      if (resultado.reason) erro_ = mensagemDaFalhaDoGoogle(*resultado.reason);
    } else {
      // From here the waiting panel is gone, and enviar() and tentarGoogleDeNovo() do nothing
      // until the exchange ends.
      googleTrocando_ = true;
      mudou();
      core::Task<GoogleLoginResult> pedido = auth_.loginWithGoogle(*resultado.idToken);
      GoogleLoginResult g = co_await pedido;
      if (!viva) co_return;
      // Success and a cancel both need no text here.
      if (g.success || g.errorType == "CANCELLED") {
      } else if (g.errorType == "TWOFA_REQUIRED") {
        pedeSegundoFator = true;
      } else {
        erro_ = exibido(g.message);
        if (!erro_) erro_ = exibido(auth_.errorMessage());
        if (!erro_) erro_ = l10n::localizedOr(&M::googleSignInError, "Erro ao entrar com o Google.");
      }
    }
  } catch (...) {
    falha = std::current_exception();
  }
  // With the screen gone no member may be touched, but a failure still reaches whoever awaits the
  // task.
  if (!viva) {
    if (falha) std::rethrow_exception(falha);
    co_return;
  }
  // The Google state is cleared before the rethrow and before the dialog, so neither leaves the
  // card stuck in a running attempt.
  fluxoGoogle_.reset();
  googleRodando_ = false;
  googleTrocando_ = false;
  mudou();
  if (falha) std::rethrow_exception(falha);
  if (pedeSegundoFator && passoDeSegundoFator) {
    core::Task<bool> dialogo = passoDeSegundoFator();
    co_await dialogo;
  }
}

void EntradaDeConta::cancelarGoogle() {
  if (fluxoGoogle_) fluxoGoogle_->cancel();
}

core::Task<void> EntradaDeConta::cancelarEAguardarGoogle() {
  cancelarGoogle();
  if (tarefaDoGoogle_ && !tarefaDoGoogle_->isReady()) {
    // Waiting on a copy keeps this wait independent of the member, which a new attempt replaces.
    // No member is used after the wait; both callers check their own token next.
    core::Task<void> fim = *tarefaDoGoogle_;
    try {
      co_await fim;
    } catch (...) {
      // The old attempt's failure is only logged, so it cannot stop the password sign-in or the
      // new attempt that waits for it.
      core::Logger::warning("Entrada pelo Google terminou com falha", "EntradaDeConta", failureForLog(std::current_exception()));
    }
  }
}

core::Task<void> EntradaDeConta::tentarGoogleDeNovo() {
  if (googleTrocando_) co_return;
  core::LifetimeToken viva = vida_.token();
  core::Task<void> cancelamento = cancelarEAguardarGoogle();
  co_await cancelamento;
  if (!viva) co_return;
  // The old flow has cleared googleRodando_ by now; without the wait, iniciarGoogle() would just
  // return the old task.
  core::Task<void> novo = iniciarGoogle();
  co_await novo;
}

}  // namespace narvo::account
