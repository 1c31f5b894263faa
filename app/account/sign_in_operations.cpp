// The operations of AuthProvider that talk to the backend's account endpoints. Each turns the
// reply into state and one user text; none throws (entrarComTokenDoGoogle aside).
#include <algorithm>
#include <cctype>

#include "app/account/auth_provider.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "app/core/platform/ascii.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using core::ApiError;
using core::Failure;
using core::HttpFailure;
using core::Logger;
using core::Result;
using core::Success;
using core::Task;
using engine::EncodableMap;
using engine::EncodableValue;
using l10n::AppLocalizations;

namespace {

// A reply body that is not an object reads as an empty one.
EncodableMap objectOf(const EncodableValue& data) { return data.is<EncodableMap>() ? data.asMap() : EncodableMap{}; }

// A missing key or a value of another kind, such as the text "true", reads as false, so a reply
// takes a special branch only on a real boolean true.
bool exactlyTrue(const EncodableMap& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->second.is<bool>() && it->second.asBool();
}

// Takes a string as it is and an integer in decimal, so 42 gives "42"; any other kind counts as
// absent. Unlike userIdOf, it returns an empty string as a value rather than as nullopt.
std::optional<std::string> textAt(const EncodableMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  if (it->second.is<std::string>()) return it->second.asString();
  if (it->second.is<std::int64_t>()) return std::to_string(it->second.asInt());
  return std::nullopt;
}

// A failure that got no reply gives a default value, so callers can pass the result straight to
// the body readers without branching first.
EncodableValue bodyOf(const HttpFailure& failure) {
  return failure.reply() ? failure.reply()->data : EncodableValue();
}

std::string lower(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(const std::string& text) { return std::string(core::asciiTrim(text)); }

// What an unexpected failure may show: its own text, masked.
std::string shownText(const std::exception_ptr& error) {
  // Rethrowing is how the text behind an exception_ptr is reached. Something thrown that does not
  // derive from std::exception has no what(), hence the "?".
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return core::sanitizeForLog(e.what());
  } catch (...) {
    return "?";
  }
}

std::string unexpectedErrorText(const std::exception_ptr& error) {
  // Masked once here, then used in both the localized text and the fallback, so neither shows the
  // raw exception text.
  std::string detail = shownText(error);
  return l10n::localizedOr([&](const AppLocalizations& t) { return t.signInErrorWithDetail(detail); },
                         "Erro inesperado: " + detail);
}

std::string tooManyAttemptsText() {
  return l10n::localizedOr([](const AppLocalizations& t) { return t.tooManyAttempts(); },
                         "Muitas tentativas. Espere alguns minutos e tente de novo.");
}

std::string challengeExpiredText() {
  return l10n::localizedOr([](const AppLocalizations& t) { return t.verificationExpiredSignInAgain(); },
                         "A verificação expirou. Entre de novo.");
}

std::string newPasswordRequestInvalidText() {
  return l10n::localizedOr([](const AppLocalizations& t) { return t.passwordResetRequestExpired(); },
                         "Este pedido de senha nova não vale mais. Entre de novo com o seu e-mail.");
}

// The mapped error of a refused request with the backend's code (when it sent one) and a text.
ApiError refinedError(const HttpFailure& failure, std::string text) {
  // The mapping supplies the technical message and the retry flag. The code gives way to the
  // backend's own when the body has one, and the user text is always the caller's.
  ApiError mapped = ApiError::fromException(failure);
  return ApiError(errorCodeOf(bodyOf(failure)).value_or(mapped.code()), mapped.message(), std::move(text), std::nullopt,
                  mapped.isRetryable());
}

// The e-mail steps' error: the code's own text when it has one, else the rate limit's, else the
// mapped one.
ApiError emailStepError(const HttpFailure& failure, std::optional<std::string> codeText) {
  // The order matters for a 429: with a text chosen for its code, that text is shown; without one,
  // the user is told to wait.
  std::string text = codeText                          ? std::move(*codeText)
                     : failure.statusCode() == 429 ? tooManyAttemptsText()
                                                   : ApiError::fromException(failure).userMessage();
  return refinedError(failure, std::move(text));
}

// A request step's failure, sorted into an HTTP one or any other. Every operation catches with
// `catch (...) { caught = Caught::of(std::current_exception()); }` and maps it after the
// handler: nothing is awaited inside a catch block.
struct Caught {
  // After of() exactly one of the two is set. While both are empty, as in a fresh Caught, the
  // request step has not failed, and callers skip both error branches.
  std::optional<HttpFailure> http;
  std::exception_ptr other;
  // The HTTP failure is stored by value, so it is wrapped again for the logging call, which takes
  // an exception_ptr.
  std::exception_ptr any() const { return http ? std::make_exception_ptr(*http) : other; }

  // Sorts by rethrowing. An HttpFailure is copied out so that its status and reply can be read
  // after the handler has ended; anything else stays behind a pointer because its type is not
  // known.
  static Caught of(std::exception_ptr error) {
    Caught caught;
    try {
      std::rethrow_exception(error);
    } catch (const HttpFailure& failure) {
      caught.http = failure;
    } catch (...) {
      caught.other = std::current_exception();
    }
    return caught;
  }
};

}  // namespace

// A reply asking for a second step is returned as a Failure although the request itself went
// through. It leaves a token behind for confirmarSegundoFator or definirSenhaNova and sets no
// errorMessage_, so callers must tell these cases apart by the error code.
Task<Result<UserObject>> AuthProvider::loginResult(std::string email, std::string password) {
  notify();
  errorMessage_.reset();
  notify();
  // Filled on every path: by one of the three reply branches, or by one of the two error branches
  // below when something was thrown. The dereference at the end relies on this, so a new branch
  // must set it too.
  std::optional<Result<UserObject>> result;
  Caught caught;
  try {
    EncodableMap info = co_await api().buildDeviceInfo();
    EncodableValue body(EncodableMap{{"email", email}, {"password", password}, {"device_info", info}});
    core::HttpReply reply = co_await api().http().post("/auth/login", std::move(body));
    EncodableMap data = objectOf(reply.data);
    if (exactlyTrue(data, "twofa_required")) {
      twoFactorToken_ = textAt(data, "twofa_token");
      result = Failure{ApiError::twoFactorRequired()};
    } else if (exactlyTrue(data, "senha_redefinida")) {
      newPasswordToken_ = textAt(data, "token_da_senha_nova");
      std::string text = l10n::localizedOr(
          [](const AppLocalizations& t) { return t.passwordResetBySupport(); },
          "O suporte redefiniu a senha desta conta. Crie uma senha nova para entrar.");
      result = Failure{ApiError("SENHA_REDEFINIDA", "Senha redefinida pelo suporte", std::move(text))};
    } else {
      co_await applyLoginResponse(std::move(data));
      // user_ is read only after applyLoginResponse has finished; if it is still empty, the
      // Success carries an empty object.
      result = Success{user_.value_or(UserObject{})};
    }
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  if (caught.http) {
    Logger::error("Login falhou com falha HTTP", "AuthProvider.loginResult", failureForLog(caught.any()));
    // The block-aware mapping: a blocked account gets its own code and text, not "session expired".
    ApiError error = ApiError::fromAuthException(*caught.http);
    std::string text = error.userMessage();
    // With a reply, the text for the backend's code wins, then the message in the body, then the
    // mapped text. Without a reply only the mapped text is left.
    if (caught.http->reply()) {
      EncodableValue body = bodyOf(*caught.http);
      text = messageForAuthErrorCode(body).value_or(messageFromBody(body).value_or(text));
    }
    errorMessage_ = std::move(text);
    // The returned error keeps its mapped text; the more specific one taken from the body goes
    // only into errorMessage_.
    result = Failure{error};
  } else if (caught.other) {
    Logger::error("Login falhou (erro inesperado)", "AuthProvider.loginResult", failureForLog(caught.other));
    errorMessage_ = unexpectedErrorText(caught.other);
    result = Failure{ApiError::fromException(caught.other)};
  }
  notify();
  co_return std::move(*result);
}

Task<bool> AuthProvider::login(std::string email, std::string password) {
  // Cleared here and not in loginResult, so a caller that uses loginResult directly keeps the
  // earlier value up to the request.
  blockedAccount_.reset();
  Result<UserObject> result = co_await loginResult(std::move(email), std::move(password));
  // TWOFA_REQUIRED and SENHA_REDEFINIDA also return false, but they are not counted as failures
  // because the sign-in goes on in another step, which reports its own success.
  if (result.isSuccess()) {
    deps_.analytics.login("email");
  } else if (const std::string& code = result.error().code(); code != "TWOFA_REQUIRED" && code != "SENHA_REDEFINIDA") {
    deps_.analytics.loginFailure("email", code);
  }
  co_return result.isSuccess();
}

// Creates the account without opening a session: applyLoginResponse is not called, and the success
// message asks the user to confirm the e-mail or to sign in.
Task<RegisterResult> AuthProvider::registerAccount(std::string email, std::string password, std::string confirmation) {
  notify();
  errorMessage_.reset();
  // A mismatch ends before any request. The result's message is empty here, and the text is found
  // only in errorMessage_.
  if (password != confirmation) {
    errorMessage_ = l10n::localizedOr([](const AppLocalizations& t) { return t.passwordsDoNotMatch(); },
                                    "As senhas não coincidem");
    notify();
    co_return RegisterResult{false, ""};
  }
  RegisterResult result;
  Caught caught;
  try {
    EncodableMap info = co_await api().buildDeviceInfo();
    std::string fullName = email.substr(0, email.find('@'));
    EncodableValue body(EncodableMap{
        {"email", email}, {"password", password}, {"full_name", fullName}, {"device_info", info}});
    core::HttpReply reply = co_await api().http().post("/auth/register", std::move(body));
    EncodableMap data = objectOf(reply.data);
    std::string message;
    // When localizations are loaded, the pending-confirmation flag picks the text and the
    // backend's msg is ignored; msg is used only without them.
    if (l10n::AppLocalizationsPtr textos = l10n::currentLocalizations()) {
      message = exactlyTrue(data, "email_confirmacao_pendente") ? textos->confirmEmailToFinishSignUp()
                                                                : textos->registrationSuccessfulPleaseLogin();
    } else {
      // Only msg is wrapped in a new map, so messageFromBody cannot pick up a text from another
      // key of the reply.
      message = messageFromBody(EncodableValue(EncodableMap{{"msg", data["msg"]}})).value_or("Conta criada com sucesso!");
    }
    result = RegisterResult{true, std::move(message)};
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  if (caught.http) {
    Logger::error("Cadastro falhou com falha HTTP", "AuthProvider.register", failureForLog(caught.any()));
    EncodableValue body = bodyOf(*caught.http);
    // The empty string stands for "no text found" and is what the two branches below test for.
    std::string text = messageForAuthErrorCode(body).value_or(messageFromBody(body, true).value_or(""));
    // No reply at all gives the connection text. A reply without a usable text names its status
    // instead, so a bare 422 falls back to "Erro 422: Verifique seus dados."
    if (text.empty() && !caught.http->reply()) {
      text = l10n::localizedOr([](const AppLocalizations& t) { return t.connectionErrorCheckInternet(); },
                             "Erro de conexão: Verifique sua internet.");
    } else if (text.empty()) {
      std::string status = std::to_string(caught.http->reply()->statusCode);
      text = l10n::localizedOr([&](const AppLocalizations& t) { return t.errorCodeCheckDetails(status); },
                             "Erro " + status + ": Verifique seus dados.");
    }
    errorMessage_ = text;
    result = RegisterResult{false, std::move(text)};
  } else if (caught.other) {
    Logger::error("Register falhou (erro inesperado)", "AuthProvider.register", failureForLog(caught.other));
    errorMessage_ = unexpectedErrorText(caught.other);
    result = RegisterResult{false, *errorMessage_};
  }
  deps_.analytics.signUp();
  notify();
  co_return result;
}

// Needs the challenge token left by a password sign-in, a Google sign-in or a new password. The
// token survives a wrong code, a 429 and a server or network failure, so the user can try again; a
// blocked account or any other refusal drops it.
Task<Result<UserObject>> AuthProvider::confirmarSegundoFator(std::string code, bool backup) {
  if (!twoFactorToken_) {
    co_return Failure{ApiError("TWOFA_CHALLENGE_INVALID", "Sem desafio de segundo fator", challengeExpiredText())};
  }
  notify();
  std::optional<Result<UserObject>> result;
  std::optional<std::string> failureReason;
  Caught caught;
  try {
    // The entry check on twoFactorToken_ comes before this wait, and the token is dereferenced
    // after it. Code that may run in between must not clear the token.
    EncodableMap info = co_await api().buildDeviceInfo();
    // The key tells the two kinds of code apart: with backup set, the body has "backup_code" and
    // no "code".
    EncodableValue body(EncodableMap{
        {"twofa_token", *twoFactorToken_}, {backup ? "backup_code" : "code", trimmed(code)}, {"device_info", info}});
    core::HttpReply reply = co_await api().http().post("/auth/2fa/verify-login", std::move(body));
    // The challenge is spent once the post returns without throwing. It is cleared before the
    // session is applied, so an exception from applyLoginResponse does not leave a used token
    // behind.
    twoFactorToken_.reset();
    co_await applyLoginResponse(objectOf(reply.data));
    result = Success{user_.value_or(UserObject{})};
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  if (caught.http) {
    const HttpFailure& failure = *caught.http;
    // Empty when no reply came. Comparing an empty optional with 400 or 429 is simply false, so
    // the branches below need no separate check.
    std::optional<int> status = failure.reply() ? std::optional<int>(failure.reply()->statusCode) : std::nullopt;
    Logger::error("Segundo fator recusado (status=" + (status ? std::to_string(*status) : std::string("none")) + ")",
                  "AuthProvider.confirmarSegundoFator", failureForLog(caught.any()));
    EncodableValue body = bodyOf(failure);
    std::optional<std::string> errorCode = errorCodeOf(body);
    std::optional<core::BlockedAccountInfo> block = core::BlockedAccountInfo::fromResponse(body);
    // True without a status or from 500 up. It selects the text and also becomes the error's retry
    // flag, so a 503 is marked retryable and a 429 is not.
    bool serverOrNetwork = !status || *status > 499;
    std::string text;
    bool dropChallenge = false;
    // The order of these cases decides whether the challenge lives. A 400 with TWOFA_INVALID_CODE
    // keeps it, while a 400 with another code, or a 401 without block data, reaches the last
    // branch and drops it. Block data is tested before the server case, so a 503 that carries it
    // counts as a block.
    if (status == 400 && errorCode == "TWOFA_INVALID_CODE") {
      text = l10n::localizedOr([](const AppLocalizations& t) { return t.twoFactorInvalidCode(); },
                             "Código inválido. Tente de novo.");
    } else if (status == 429) {
      text = tooManyAttemptsText();
    } else if (block) {
      dropChallenge = true;
      text = core::blockedAccountMessage(*block);
    } else if (serverOrNetwork) {
      text = ApiError::fromException(failure).userMessage();
    } else {
      dropChallenge = true;
      text = challengeExpiredText();
    }
    if (dropChallenge) twoFactorToken_.reset();
    result = Failure{ApiError(errorCode.value_or("TWOFA_FAILED"), "Segundo fator recusado", std::move(text), std::nullopt,
                              serverOrNetwork)};
    // Analytics gets the code in lower case, such as "twofa_invalid_code", or else the status,
    // such as "status_502". With no reply the reason stays empty.
    if (errorCode) failureReason = lower(*errorCode);
    else if (status) failureReason = "status_" + std::to_string(*status);
  } else if (caught.other) {
    Logger::error("Segundo fator falhou", "AuthProvider.confirmarSegundoFator", failureForLog(caught.other));
    // This branch leaves twoFactorToken_ as it is: still held if the failure came before the
    // reply, already cleared if it came while the session was being applied.
    result = Failure{ApiError::fromException(caught.other)};
    failureReason = lower(result->error().code());
  }
  notify();
  if (result->isSuccess()) deps_.analytics.login("segundo_fator");
  else deps_.analytics.loginFailure("segundo_fator", failureReason);
  co_return std::move(*result);
}

// Needs the token that loginResult stores when the reply has senha_redefinida. The password is
// sent exactly as received, so the rules and the confirmation must be checked beforehand, as
// SenhaNova::salvar does.
Task<Result<void>> AuthProvider::definirSenhaNova(std::string novaSenha) {
  if (!newPasswordToken_) {
    co_return Failure{ApiError("REDEFINICAO_INVALIDA", "Sem pedido de senha nova", newPasswordRequestInvalidText())};
  }
  notify();
  std::optional<Result<void>> result;
  Caught caught;
  try {
    EncodableMap info = co_await api().buildDeviceInfo();
    EncodableValue body(EncodableMap{{"token", *newPasswordToken_}, {"nova_senha", novaSenha}, {"device_info", info}});
    core::HttpReply reply = co_await api().http().post("/auth/senha/criar", std::move(body));
    // The request token is used up by an accepted password, even when the reply then asks for a
    // second factor. From there twoFactorToken_ carries the sign-in on.
    newPasswordToken_.reset();
    EncodableMap data = objectOf(reply.data);
    if (exactlyTrue(data, "twofa_required")) {
      twoFactorToken_ = textAt(data, "twofa_token");
      result = Failure{ApiError::twoFactorRequired()};
    } else {
      co_await applyLoginResponse(std::move(data));
      result = Success();
      // Reported only when the session is applied here; the second-factor path is reported later
      // by confirmarSegundoFator.
      deps_.analytics.login("email");
    }
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  if (caught.http) {
    EncodableValue body = bodyOf(*caught.http);
    std::optional<std::string> code = errorCodeOf(body);
    std::string text;
    // The only refusal that discards the token. SenhaNova looks at newPasswordToken() afterwards
    // and ends its form when it is gone; after other refusals the same token can be sent again.
    if (code == "REDEFINICAO_INVALIDA") {
      newPasswordToken_.reset();
      text = newPasswordRequestInvalidText();
    } else if (code == "VALIDATION_ERROR") {
      text = l10n::localizedOr([](const AppLocalizations& t) { return t.passwordRequirementsTitle(); }, "Requisitos da senha");
    } else {
      // The message in the body comes first, and the mapped text stands in when there is none, for
      // example when no reply arrived.
      text = messageFromBody(body).value_or(ApiError::fromException(*caught.http).userMessage());
    }
    result = Failure{refinedError(*caught.http, std::move(text))};
  } else if (caught.other) {
    result = Failure{ApiError::fromException(caught.other)};
  }
  notify();
  co_return std::move(*result);
}

// The outcome travels only in the returned Result; unlike the sign-in operations, this method
// neither sets errorMessage_ nor calls notify itself.
Task<Result<UserObject>> AuthProvider::confirmarEmail(std::string codigo) {
  std::optional<Result<UserObject>> result;
  Caught caught;
  try {
    EncodableValue body(EncodableMap{{"codigo", trimmed(codigo)}});
    core::HttpReply reply = co_await api().http().post("/auth/email/confirmar", std::move(body));
    // Runs only after the backend accepted the code. Being inside the try, an exception here also
    // turns the result into a Failure.
    co_await marcarEmailConfirmado();
    result = Success{objectOf(reply.data)};
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  if (caught.http) {
    std::optional<std::string> code = errorCodeOf(bodyOf(*caught.http));
    // Left empty for codes not listed below, which lets emailStepError choose between the
    // rate-limit text and the mapped one.
    std::optional<std::string> text;
    if (code == "CODIGO_INVALIDO") {
      // The current code is still good here, so the user is asked to check it; the codes in the
      // next branch need a new one.
      text = l10n::localizedOr([](const AppLocalizations& t) { return t.verificationCodeWrong(); },
                             "Código errado. Confira o e-mail e tente de novo.");
    } else if (code == "CONFIRMACAO_VENCIDA" || code == "CONFIRMACAO_BLOQUEADA" || code == "CONFIRMACAO_NAO_ENCONTRADA") {
      text = l10n::localizedOr([](const AppLocalizations& t) { return t.verificationCodeNoLongerValid(); },
                             "Este código não vale mais. Peça um código novo.");
    }
    result = Failure{emailStepError(*caught.http, std::move(text))};
  } else if (caught.other) {
    result = Failure{ApiError::fromException(caught.other)};
  }
  co_return std::move(*result);
}

// The string in a Success is the notice to show the user, not the code that was sent.
Task<Result<std::string>> AuthProvider::reenviarCodigo() {
  std::optional<Result<std::string>> result;
  Caught caught;
  try {
    co_await api().http().post("/auth/email/reenviar");
    result = Success{l10n::localizedOr([](const AppLocalizations& t) { return t.verificationCodeResent(); },
                                     "Enviamos um código novo para o seu e-mail.")};
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  if (caught.http) {
    std::optional<std::string> code = errorCodeOf(bodyOf(*caught.http));
    // The backend refuses because there is nothing left to confirm. That is what the user wanted,
    // so the local state is brought up to date and the refusal becomes a Success with its own
    // notice.
    if (code == "EMAIL_JA_CONFIRMADO") {
      co_await marcarEmailConfirmado();
      result = Success{l10n::localizedOr([](const AppLocalizations& t) { return t.emailConfirmedNotice(); }, "E-mail confirmado.")};
    } else {
      std::optional<std::string> text;
      // Only this code has a text of its own; a 429 with another code or none gets the rate-limit
      // text from emailStepError.
      if (code == "EMAIL_INDISPONIVEL") {
        text = l10n::localizedOr([](const AppLocalizations& t) { return t.verificationEmailSendFailed(); },
                               "Não foi possível enviar o e-mail agora. Tente de novo em alguns minutos.");
      }
      result = Failure{emailStepError(*caught.http, std::move(text))};
    }
  } else if (caught.other) {
    result = Failure{ApiError::fromException(caught.other)};
  }
  co_return std::move(*result);
}

// Lets its exceptions through so that loginWithGoogle can sort them. A request for a second factor
// is no exception: it returns an unsuccessful answer with an empty message and stores the
// challenge first.
Task<GoogleLoginResult> AuthProvider::entrarComTokenDoGoogle(std::string idToken) {
  EncodableMap info = co_await api().buildDeviceInfo();
  EncodableValue body(EncodableMap{{"id_token", idToken}, {"device_info", info}});
  core::HttpReply reply = co_await api().http().post("/auth/google", std::move(body));
  EncodableMap data = objectOf(reply.data);
  if (exactlyTrue(data, "twofa_required")) {
    twoFactorToken_ = textAt(data, "twofa_token");
    co_return GoogleLoginResult{.success = false, .message = "", .errorType = "TWOFA_REQUIRED"};
  }
  googleLinkNotice_ = googleLinkNoticeFromReply(data);
  // The answer is built before data is moved into applyLoginResponse, since msg and the two flags
  // could not be relied on afterwards.
  GoogleLoginResult result{.success = true,
                           .message = messageFromBody(EncodableValue(EncodableMap{{"msg", data["msg"]}}))
                                          .value_or("Login realizado com sucesso!"),
                           .googleLinked = exactlyTrue(data, "google_ligado"),
                           .passwordRemoved = exactlyTrue(data, "senha_removida")};
  // If this throws, the prepared success answer is lost and the caller sees the exception instead.
  co_await applyLoginResponse(std::move(data));
  co_return result;
}

namespace {

// The Google sign-in's answer to a refused or failed request (its table of cases).
GoogleLoginResult googleHttpFailure(const HttpFailure& failure) {
  auto answer = [](std::string type, std::string text) {
    return GoogleLoginResult{.success = false, .message = std::move(text), .errorType = std::move(type)};
  };
  // Without a reply there is no status to judge by, so the kind of failure decides: a timeout
  // gives "TIMEOUT", a failed connection or protocol mismatch "NO_CONNECTION", and the rest
  // "UNKNOWN".
  if (!failure.reply()) {
    switch (failure.kind()) {
      case core::HttpErrorKind::connectionTimeout:
      case core::HttpErrorKind::receiveTimeout:
      case core::HttpErrorKind::totalTimeout:
        return answer("TIMEOUT", l10n::localizedOr([](const AppLocalizations& t) { return t.connectionErrorCheckInternet(); },
                                                 "Erro de conexão: Verifique sua internet."));
      case core::HttpErrorKind::connectionError:
      case core::HttpErrorKind::protocolMismatch:
        return answer("NO_CONNECTION", l10n::localizedOr([](const AppLocalizations& t) { return t.connectionErrorTryAgain(); },
                                                       "Erro de conexão. Verifique sua internet e tente novamente."));
      default:
        return answer("UNKNOWN", l10n::localizedOr([](const AppLocalizations& t) { return t.googleSignInError(); },
                                                 "Erro ao realizar login com Google."));
    }
  }
  int status = failure.reply()->statusCode;
  EncodableValue body = bodyOf(failure);
  std::optional<std::string> code = errorCodeOf(body);
  // The type is INVALID_TOKEN whatever code the body has. The body's message goes in only as the
  // fallback for the localized text.
  if (status == 400) {
    l10n::AppLocalizationsPtr textos = l10n::currentLocalizations();
    return answer("INVALID_TOKEN",
                  l10n::localizedOr(textos, &l10n::GeneratedMessages::googleTokenInvalid,
                                    messageFromBody(body).value_or("Token do Google inválido ou expirado.")));
  }
  if (status == 403) {
    // Block data comes first because it brings both its own code and its own text. Without it, the
    // backend's code is kept if present, and the text goes from that code's own to the general
    // refusal.
    if (auto block = core::BlockedAccountInfo::fromResponse(body)) return answer(block->code, core::blockedAccountMessage(*block));
    return answer(code.value_or("FORBIDDEN"),
                  messageForAuthErrorCode(body).value_or(l10n::localizedOr(
                      [](const AppLocalizations& t) { return t.googleAccessDenied(); }, "Acesso negado. Verifique sua conta.")));
  }
  if (status == 404) {
    return answer("NOT_FOUND", l10n::localizedOr([](const AppLocalizations& t) { return t.googleAuthServiceMissing(); },
                                               "Serviço de autenticação não encontrado."));
  }
  if (status == 500) {
    return answer("SERVER_ERROR", l10n::localizedOr([](const AppLocalizations& t) { return t.serverErrorTryShortly(); },
                                                  "Erro no servidor. Tente novamente em alguns instantes."));
  }
  // Takes the statuses not handled above, such as 401, 429 or 502; the server text above is for
  // exactly 500. The code's text wins over the body's message, and the general text comes last.
  std::optional<std::string> text = messageForAuthErrorCode(body);
  if (!text) text = messageFromBody(body);
  return answer(code.value_or("UNKNOWN"),
                text.value_or(l10n::localizedOr([](const AppLocalizations& t) { return t.serverCommunicationError(); },
                                              "Erro na comunicação com o servidor.")));
}

}  // namespace

// Wraps entrarComTokenDoGoogle and turns whatever it throws into an answer with a type and a text.
// A reply asking for a second factor passes through unchanged, with errorMessage_ left empty.
Task<GoogleLoginResult> AuthProvider::loginWithGoogle(std::string idToken) {
  blockedAccount_.reset();
  notify();
  errorMessage_.reset();
  std::optional<GoogleLoginResult> result;
  Caught caught;
  // Kept apart from Caught, which would hold it as an unnamed exception and lose direct access to
  // its code and message. Its handler must stay ahead of the general one.
  std::optional<core::PlatformException> platform;
  try {
    result = co_await entrarComTokenDoGoogle(std::move(idToken));
  } catch (const core::PlatformException& failure) {
    platform = failure;
  } catch (...) {
    caught = Caught::of(std::current_exception());
  }
  // Sets errorMessage_ and the answer from the same text so that the two agree. The text is copied
  // into the first before it is moved into the second.
  auto failed = [&](std::string type, std::string text) {
    errorMessage_ = text;
    result = GoogleLoginResult{.success = false, .message = std::move(text), .errorType = std::move(type)};
  };
  if (caught.http) {
    std::string status = caught.http->statusCode() ? std::to_string(*caught.http->statusCode()) : "none";
    Logger::error("Google login falhou com falha HTTP (status=" + status + ")", "AuthProvider.loginWithGoogle",
                  failureForLog(caught.any()));
    GoogleLoginResult answer = googleHttpFailure(*caught.http);
    // googleHttpFailure sets errorType on every path, which makes this dereference valid.
    failed(*answer.errorType, answer.message);
  } else if (platform) {
    Logger::error("Google login falhou com falha do canal da plataforma (code=" + core::sanitizeForLog(platform->code()) + ")",
                  "AuthProvider.loginWithGoogle");
    // Both values are masked because they go into the text shown to the user, not only into the
    // log. An empty message becomes "Tente novamente" in the fallback text.
    std::string code = core::sanitizeForLog(platform->code());
    std::string message = core::sanitizeForLog(platform->message());
    failed("PLATFORM_ERROR",
           l10n::localizedOr([&](const AppLocalizations& t) { return t.googleServiceErrorDetail(code, message); },
                           "Erro no serviço do Google (" + code + "): " + (message.empty() ? "Tente novamente" : message)));
  } else if (caught.other) {
    Logger::error("Google login falhou (erro inesperado)", "AuthProvider.loginWithGoogle", failureForLog(caught.other));
    // Catches failures that only mention a platform exception in their text. That text is lowered
    // first, so "PlatformException" matches the search word.
    if (lower(shownText(caught.other)).find("platformexception") != std::string::npos) {
      failed("PLATFORM_ERROR", l10n::localizedOr([](const AppLocalizations& t) { return t.googleServiceErrorRetry(); },
                                               "Erro no serviço do Google. Tente novamente."));
    } else {
      failed("UNKNOWN", unexpectedErrorText(caught.other));
    }
  }
  notify();
  // result is set by now: either the try block completed, or one of the three branches above
  // called failed.
  if (result->success) {
    deps_.analytics.login("google");
  } else if (result->errorType != "TWOFA_REQUIRED") {
    // Types are reported in lower case, so "NO_CONNECTION" becomes "no_connection". A pending
    // second factor is left out because the sign-in is not over.
    deps_.analytics.loginFailure("google", result->errorType ? std::optional(lower(*result->errorType)) : std::nullopt);
  }
  co_return std::move(*result);
}

}  // namespace narvo::account
