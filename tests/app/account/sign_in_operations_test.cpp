// The sign-in operations against a scripted backend: what each sends, how each reply and error
// body becomes state and one user text (with and without a message set), the pending tokens and
// the analytics events.
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.hpp"
#include "tests/app/account/auth_test_support.hpp"

namespace narvo::account {
namespace {

using namespace std::chrono_literals;
using core::test::makeJwt;
using narvo::test::ScriptedReply;
using nlohmann::json;
using std::optional;
using std::string;

// Checks how the auth object turns server replies into results, one user text, pending tokens and
// analytics events. A test scripts a route, runs an operation through finish, then compares what
// it returned with the state left in auth. Table rows start with no localization set and may
// switch to English, because the same reply can give a different text with a set and without one.
// A reply that asks for a further step leaves a token pending for a later operation, so the order
// of calls matters.
const string kToken = makeJwt(R"({"id":"u1","exp":1893456000})");
const string kSignedIn = R"({"token":")" + kToken + R"(","refreshToken":"r1","user":{"id":"u1","email":"ana@example.org"}})";

ScriptedReply ok(string body) { return ScriptedReply{.body = std::move(body)}; }
ScriptedReply refused(int status, string body) { return ScriptedReply{.status = status, .body = std::move(body)}; }

class SignInOperationsTest : public test::AuthTest {
 protected:
  // Changes the current set for the whole process, and it stays until replaced; the table loops
  // therefore go back to nullptr before each row.
  void useEnglish() { l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en"))); }
  // Looks up its own set, independent of the current one, so a table can hold English texts while
  // none is in force. The static keeps the returned reference valid.
  const l10n::AppLocalizations& en() {
    static auto set = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
    return *set;
  }
  // Leaves a two-factor challenge pending, as a sign-in reply asking for it does.
  void pendTwoFactor(const string& token = "challenge-1") {
    // Replaces the /auth/login route, so a test that needs another login reply must script it
    // afterwards. The demand counts as an unfinished sign-in: login yields false although the
    // status is 200.
    server.on("POST", "/auth/login", ok(R"({"twofa_required":true,"twofa_token":")" + token + R"("})"));
    EXPECT_FALSE(finish(auth().login("ana@example.org", "Secret-pw1")));
  }
  void pendNewPassword() {
    server.on("POST", "/auth/login", ok(R"({"senha_redefinida":true,"token_da_senha_nova":"np-1"})"));
    EXPECT_FALSE(finish(auth().login("ana@example.org", "Secret-pw1")));
  }
};

// Whole JSON bodies are compared, so an extra field fails just like a missing one; the repeated
// password of registerAccount, for instance, must not be sent.
TEST_F(SignInOperationsTest, EachOperationSendsItsEndpointAndBody) {
  json device = test::expectedDeviceInfo();
  server.on("POST", "/auth/login", ok(kSignedIn));
  EXPECT_TRUE(finish(auth().login("ana@example.org", "Secret-pw1")));
  EXPECT_EQ(lastBody("/auth/login"), (json{{"email", "ana@example.org"}, {"password", "Secret-pw1"}, {"device_info", device}}));

  server.on("POST", "/auth/register", ok(R"({"msg":"ok"})"));
  finish(auth().registerAccount("bia.souza@example.org", "Pw-123456", "Pw-123456"));
  EXPECT_EQ(lastBody("/auth/register"), (json{{"email", "bia.souza@example.org"},
                                              {"password", "Pw-123456"},
                                              {"full_name", "bia.souza"},
                                              {"device_info", device}}));
  // full_name is the part before the @; without one the whole text is used.
  finish(auth().registerAccount("no-at-sign", "Pw-123456", "Pw-123456"));
  EXPECT_EQ(lastBody("/auth/register")["full_name"], "no-at-sign");

  // The code is trimmed before it is sent, here of spaces and a newline. A successful check uses
  // up the challenge, so pendTwoFactor runs before each confirmation.
  server.on("POST", "/auth/2fa/verify-login", ok(kSignedIn));
  pendTwoFactor("c-1");
  finish(auth().confirmarSegundoFator("  Q7Z3X9 \n"));
  EXPECT_EQ(lastBody("/auth/2fa/verify-login"), (json{{"twofa_token", "c-1"}, {"code", "Q7Z3X9"}, {"device_info", device}}));
  pendTwoFactor("c-2");
  // The true argument sends the text as backup_code instead of code. It is trimmed too, but the
  // hyphen stays.
  finish(auth().confirmarSegundoFator(" abcd-efgh ", true));
  EXPECT_EQ(lastBody("/auth/2fa/verify-login"),
            (json{{"twofa_token", "c-2"}, {"backup_code", "abcd-efgh"}, {"device_info", device}}));

  pendNewPassword();
  server.on("POST", "/auth/senha/criar", ok(kSignedIn));
  finish(auth().definirSenhaNova("Nova-Senha1"));
  EXPECT_EQ(lastBody("/auth/senha/criar"), (json{{"token", "np-1"}, {"nova_senha", "Nova-Senha1"}, {"device_info", device}}));

  server.on("POST", "/auth/email/confirmar", ok(R"({"ok":true})"));
  finish(auth().confirmarEmail(" 654321 "));
  EXPECT_EQ(lastBody("/auth/email/confirmar"), (json{{"codigo", "654321"}}));

  server.on("POST", "/auth/email/reenviar", ok("{}"));
  finish(auth().reenviarCodigo());
  // The resend sends no body at all, not even an empty JSON object, so the raw text is compared.
  EXPECT_EQ(server.requests().back().body, "");

  server.on("POST", "/auth/google", ok(kSignedIn));
  finish(auth().loginWithGoogle("google-id-token"));
  EXPECT_EQ(lastBody("/auth/google"), (json{{"id_token", "google-id-token"}, {"device_info", device}}));

  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.header("x-narvo-canal"), "narvo-canal-linux") << r.path << ": every request meets the client's hooks";
  }
  string log = logText();
  for (const string& secret : {string("Secret-pw1"), string("Pw-123456"), string("Q7Z3X9"), string("abcd-efgh"), kToken, string("google-id-token")}) {
    EXPECT_EQ(log.find(secret), string::npos) << "the log holds " << secret;
  }
}

TEST_F(SignInOperationsTest, SignInErrorBodiesBecomeOneText) {
  // analytics holds the whole event, and its code needn't be the body's: a 401 with LOGIN_INVALIDO
  // is reported as UNAUTHORIZED, while ACCOUNT_BLOCKED is kept.
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool english;
    string text;
    string analytics;
  };
  // Without a set the body's msg is shown; with English the set's text replaces that same msg. The
  // block of 61 s is shown as 2 minutes because a started minute counts in full: 1 would send the
  // user back a second too early. A body without a message falls back to a text for the status.
  const std::vector<Case> cases{
      {"invalid login, no set: the body's msg", refused(401, R"({"error":"LOGIN_INVALIDO","msg":"Dados errados"})"), false,
       "Dados errados", "failure email UNAUTHORIZED"},
      {"invalid login, English", refused(401, R"({"error":"LOGIN_INVALIDO","msg":"Dados errados"})"), true,
       en().invalidLoginWithoutGoogle(en().forgotPasswordAction()), "failure email UNAUTHORIZED"},
      {"temporary block of 61 s", refused(429, R"({"error":"CONTA_BLOQUEADA_TEMPORARIAMENTE","retry_after":61})"), true,
       en().passwordSignInLockedWithoutGoogle(2), "failure email UNKNOWN_ERROR"},
      {"blocked account, no set", refused(403, R"({"error":"ACCOUNT_BLOCKED","motivo":"spam"})"), false,
       "Sua conta foi bloqueada. Motivo: spam", "failure email ACCOUNT_BLOCKED"},
      {"no message anywhere: the mapped text", refused(500, R"({"error":"X"})"), false,
       "Servidor temporariamente indisponível. Tente novamente.", "failure email SERVER_ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l10n::setCurrentLocalizations(nullptr);
    if (c.english) useEnglish();
    // Cleared for each row, so the one-element comparison proves that a refusal is reported
    // exactly once.
    analytics.events.clear();
    server.on("POST", "/auth/login", c.reply);
    EXPECT_FALSE(finish(auth().login("ana@example.org", "Secret-pw1")));
    EXPECT_EQ(auth().errorMessage(), c.text);
    EXPECT_EQ(analytics.events, std::vector<string>{c.analytics});
  }
}

TEST_F(SignInOperationsTest, SignInStepsAndTheirPendingTokens) {
  // The demand arrives without twofa_token: the code is still TWOFA_REQUIRED, but there is no
  // challenge to continue with.
  server.on("POST", "/auth/login", ok(R"({"twofa_required":true})"));
  core::Result<UserObject> result = finish(auth().loginResult("ana@example.org", "Secret-pw1"));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), "TWOFA_REQUIRED");
  EXPECT_FALSE(auth().twoFactorToken()) << "no token in the reply leaves none pending";

  analytics.events.clear();
  pendTwoFactor();
  pendNewPassword();
  EXPECT_EQ(auth().newPasswordToken(), "np-1");
  EXPECT_TRUE(analytics.events.empty()) << "the extra steps are no failures";

  // A new password answered with a two-factor demand leaves only the challenge pending.
  auth().cancelarSegundoFator();
  server.on("POST", "/auth/senha/criar", ok(R"({"twofa_required":true,"twofa_token":"after-reset"})"));
  core::Result<void> created = finish(auth().definirSenhaNova("Nova-Senha1"));
  ASSERT_TRUE(created.isFailure());
  EXPECT_EQ(created.error().code(), "TWOFA_REQUIRED");
  // The reset token is used up although the call returned a failure, since only the two-factor
  // step is left to do.
  EXPECT_FALSE(auth().newPasswordToken());
  EXPECT_EQ(auth().twoFactorToken(), "after-reset");

  // Nothing is pending now, so the call is refused locally. The route scripted above would still
  // answer TWOFA_REQUIRED; the different code shows that its reply wasn't used.
  core::Result<void> without = finish(auth().definirSenhaNova("Nova-Senha1"));
  EXPECT_EQ(without.error().code(), "REDEFINICAO_INVALIDA");
  EXPECT_EQ(without.error().userMessage(), "Este pedido de senha nova não vale mais. Entre de novo com o seu e-mail.");
  auth().cancelarSegundoFator();
  // Cancelling dropped after-reset, so this too ends without a challenge, and the user is told to
  // sign in again.
  core::Result<UserObject> noChallenge = finish(auth().confirmarSegundoFator("1"));
  EXPECT_EQ(noChallenge.error().code(), "TWOFA_CHALLENGE_INVALID");
  EXPECT_EQ(noChallenge.error().userMessage(), "A verificação expirou. Entre de novo.");
}

TEST_F(SignInOperationsTest, TwoFactorFailuresKeepOrDropTheChallenge) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool kept;
    string code;
    string text;
    bool retryable;
    string analytics;
  };
  // A wrong code, a rate limit, a server failure or a lost reply keeps the challenge, so the user
  // can try again without the password. A block or an expiry drops it. Only the 502 and the lost
  // reply are retryable. When the body names no error the code is TWOFA_FAILED, and the status
  // picks the text.
  const std::vector<Case> cases{
      {"wrong code", refused(400, R"({"error":"TWOFA_INVALID_CODE"})"), true, "TWOFA_INVALID_CODE",
       "Código inválido. Tente de novo.", false, "failure segundo_fator twofa_invalid_code"},
      {"rate limit", refused(429, "{}"), true, "TWOFA_FAILED", "Muitas tentativas. Espere alguns minutos e tente de novo.",
       false, "failure segundo_fator status_429"},
      {"server failure", refused(502, "{}"), true, "TWOFA_FAILED", "Servidor temporariamente indisponível. Tente novamente.",
       true, "failure segundo_fator status_502"},
      {"blocked", refused(403, R"({"error":"REDE_BLOQUEADA"})"), false, "REDE_BLOQUEADA",
       "O acesso por esta rede foi bloqueado.", false, "failure segundo_fator rede_bloqueada"},
      {"expired challenge", refused(410, R"({"error":"TWOFA_EXPIRED"})"), false, "TWOFA_EXPIRED",
       "A verificação expirou. Entre de novo.", false, "failure segundo_fator twofa_expired"},
      {"no reply", ScriptedReply{.body = "{}", .cutAfter = 0}, true, "TWOFA_FAILED",
       "Verifique sua conexão e tente novamente", true, "failure segundo_fator desconhecido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l10n::setCurrentLocalizations(nullptr);
    // Some rows drop the challenge, so each row makes its own. This comes before the events are
    // cleared, which leaves only those of the confirmation.
    pendTwoFactor();
    analytics.events.clear();
    server.on("POST", "/auth/2fa/verify-login", c.reply);
    core::Result<UserObject> result = finish(auth().confirmarSegundoFator("000000"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(auth().twoFactorToken().has_value(), c.kept);
    EXPECT_EQ(result.error().code(), c.code);
    EXPECT_EQ(result.error().message(), "Segundo fator recusado");
    EXPECT_EQ(result.error().userMessage(), c.text);
    EXPECT_EQ(result.error().isRetryable(), c.retryable);
    // The reason is the body's code in lower case, else the status, else desconhecido when no
    // reply came: TWOFA_EXPIRED gives twofa_expired, and a 429 with an empty object gives
    // status_429.
    EXPECT_EQ(analytics.events, std::vector<string>{c.analytics});
  }
  useEnglish();
  pendTwoFactor();
  server.on("POST", "/auth/2fa/verify-login", refused(400, R"({"error":"TWOFA_INVALID_CODE"})"));
  EXPECT_EQ(finish(auth().confirmarSegundoFator("000000")).error().userMessage(), en().twoFactorInvalidCode());
  // The wrong code above kept the challenge, so this call needs no new one. A 410 reads as expired
  // by its status alone, with no code in the body. It drops the challenge, which is why
  // pendTwoFactor runs again before the success.
  server.on("POST", "/auth/2fa/verify-login", refused(410, "{}"));
  EXPECT_EQ(finish(auth().confirmarSegundoFator("000000")).error().userMessage(), en().verificationExpiredSignInAgain());
  pendTwoFactor();
  analytics.events.clear();
  server.on("POST", "/auth/2fa/verify-login", ok(kSignedIn));
  EXPECT_TRUE(finish(auth().confirmarSegundoFator("123456")).isSuccess());
  EXPECT_FALSE(auth().twoFactorToken());
  EXPECT_EQ(analytics.events, std::vector<string>{"login segundo_fator"});
}

TEST_F(SignInOperationsTest, SignUpTexts) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool english;
    bool success;
    string text;
  };
  // Without a set a created account shows the reply's msg or a fixed text, and an array instead of
  // an object still counts as a success. With English the msg isn't shown. A refusal without a
  // message falls back to the body's error code, then to a text with the status number. One row
  // carries a token to show that sign-up doesn't store it.
  const std::vector<Case> cases{
      {"created, no set: the reply's msg", ok(R"({"msg":"Bem-vindo"})"), false, true, "Bem-vindo"},
      {"created, no set, no msg", ok("[]"), false, true, "Conta criada com sucesso!"},
      {"created, confirmation pending", ok(R"({"email_confirmacao_pendente":true,"token":"t"})"), true, true,
       en().confirmEmailToFinishSignUp()},
      {"created, English", ok(R"({"msg":"Bem-vindo"})"), true, true, en().registrationSuccessfulPleaseLogin()},
      {"validation, English", refused(400, R"({"error":"VALIDATION_ERROR"})"), true, false, en().errorCodeCheckDetails("400")},
      {"the error code as the last resort", refused(409, R"({"error":"EMAIL_EM_USO"})"), false, false, "EMAIL_EM_USO"},
      {"no text in the body", refused(422, "{}"), false, false, "Erro 422: Verifique seus dados."},
      {"no reply", ScriptedReply{.body = "{}", .cutAfter = 0}, false, false, "Erro de conexão: Verifique sua internet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l10n::setCurrentLocalizations(nullptr);
    if (c.english) useEnglish();
    server.on("POST", "/auth/register", c.reply);
    RegisterResult result = finish(auth().registerAccount("ana@example.org", "Pw-123456", "Pw-123456"));
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.message, c.text);
    // A success text goes to the result only; a refusal's text goes to the result and to
    // errorMessage.
    EXPECT_EQ(auth().errorMessage(), c.success ? optional<string>() : optional<string>(c.text));
    EXPECT_FALSE(stored(core::kJwtTokenKey)) << "sign-up does not sign in";
  }
  server.clearRequests();
  l10n::setCurrentLocalizations(nullptr);
  // The passwords differ by one final character. The check is local: no request goes out, the
  // result's message stays empty and only errorMessage holds the text.
  RegisterResult mismatch = finish(auth().registerAccount("ana@example.org", "Pw-123456", "Pw-1234567"));
  EXPECT_FALSE(mismatch.success);
  EXPECT_EQ(mismatch.message, "");
  EXPECT_EQ(auth().errorMessage(), "As senhas não coincidem");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignInOperationsTest, NewPasswordAndEmailConfirmationTexts) {
  struct Case {
    const char* name;
    const char* path;
    ScriptedReply reply;
    string code;
    string text;
    bool english = false;
  };
  // Three operations share the table, and path picks the one to call. A 429 with an empty body has
  // the code UNKNOWN_ERROR but still gets the text about too many attempts, so the status counts
  // as well as the code. The 404 on a resend shows the general text for that status.
  const std::vector<Case> cases{
      {"password rules, English", "/auth/senha/criar", refused(400, R"({"error":"VALIDATION_ERROR"})"), "VALIDATION_ERROR",
       en().passwordRequirementsTitle(), true},
      {"wrong code, English", "/auth/email/confirmar", refused(400, R"({"error":"CODIGO_INVALIDO"})"), "CODIGO_INVALIDO",
       en().verificationCodeWrong(), true},
      {"resend rate limit, English", "/auth/email/reenviar", refused(429, "{}"), "UNKNOWN_ERROR", en().tooManyAttempts(), true},
      {"request no longer valid", "/auth/senha/criar", refused(400, R"({"error":"REDEFINICAO_INVALIDA"})"),
       "REDEFINICAO_INVALIDA", "Este pedido de senha nova não vale mais. Entre de novo com o seu e-mail."},
      {"password rules", "/auth/senha/criar", refused(400, R"({"error":"VALIDATION_ERROR"})"), "VALIDATION_ERROR",
       "Requisitos da senha"},
      {"the body's message", "/auth/senha/criar", refused(400, R"({"error":"OUTRO","message":"Tente outra"})"), "OUTRO",
       "Tente outra"},
      {"wrong code", "/auth/email/confirmar", refused(400, R"({"error":"CODIGO_INVALIDO"})"), "CODIGO_INVALIDO",
       "Código errado. Confira o e-mail e tente de novo."},
      {"expired code", "/auth/email/confirmar", refused(410, R"({"error":"CONFIRMACAO_VENCIDA"})"), "CONFIRMACAO_VENCIDA",
       "Este código não vale mais. Peça um código novo."},
      {"confirmation rate limit", "/auth/email/confirmar", refused(429, "{}"), "UNKNOWN_ERROR",
       "Muitas tentativas. Espere alguns minutos e tente de novo."},
      {"resend unavailable", "/auth/email/reenviar", refused(503, R"({"error":"EMAIL_INDISPONIVEL"})"), "EMAIL_INDISPONIVEL",
       "Não foi possível enviar o e-mail agora. Tente de novo em alguns minutos."},
      {"resend, anything else", "/auth/email/reenviar", refused(404, "{}"), "NOT_FOUND", "Conteúdo não encontrado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l10n::setCurrentLocalizations(nullptr);
    if (c.english) useEnglish();
    server.on("POST", c.path, c.reply);
    // The operations return different Result types, so the error is copied into one variable for
    // the shared checks.
    optional<core::ApiError> error;
    if (string(c.path) == "/auth/senha/criar") {
      // definirSenhaNova needs a pending token: without one it would end in REDEFINICAO_INVALIDA
      // whatever reply the row scripts.
      pendNewPassword();
      auto r = finish(auth().definirSenhaNova("Nova-Senha1"));
      if (r.isFailure()) error = r.error();
      // Only REDEFINICAO_INVALIDA drops the token; after a rejected password the user can try
      // another with the same one.
      EXPECT_EQ(auth().newPasswordToken().has_value(), c.code != "REDEFINICAO_INVALIDA");
    } else if (string(c.path) == "/auth/email/confirmar") {
      auto r = finish(auth().confirmarEmail("1"));
      if (r.isFailure()) error = r.error();
    } else {
      auto r = finish(auth().reenviarCodigo());
      if (r.isFailure()) error = r.error();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), c.code);
    EXPECT_EQ(error->userMessage(), c.text);
  }
}

TEST_F(SignInOperationsTest, AnAlreadyConfirmedEmailIsASuccessAndMarksTheUser) {
  server.on("POST", "/auth/login", ok(R"({"token":")" + kToken + R"(","user":{"id":"u1"},"email_confirmacao_pendente":true})"));
  ASSERT_TRUE(finish(auth().login("ana@example.org", "Secret-pw1")));
  EXPECT_TRUE(auth().isEmailConfirmationPending());
  // A 409 with this code means the address is already confirmed, so the caller gets a success with
  // a text to show, not an error.
  server.on("POST", "/auth/email/reenviar", refused(409, R"({"error":"EMAIL_JA_CONFIRMADO"})"));
  core::Result<string> sent = finish(auth().reenviarCodigo());
  ASSERT_TRUE(sent.isSuccess());
  EXPECT_EQ(sent.valueOrThrow(), "E-mail confirmado.");
  EXPECT_FALSE(auth().isEmailConfirmationPending());
  // The user in memory and the stored copy must both change; if only one did, they would disagree
  // about the confirmation.
  EXPECT_EQ(auth().user()->at("email_confirmado").asBool(), true);
  EXPECT_EQ(json::parse(*stored(kUserDataKey))["email_confirmado"], true);
}

TEST_F(SignInOperationsTest, GoogleSignInResultsAndTexts) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool english;
    string errorType;
    string text;
  };
  // A 403 takes the body's code as errorType when there is one, else FORBIDDEN; the 409 does the
  // same, and the 418 without a code becomes UNKNOWN. The 400, 404 and 500 rows have no code in
  // the body and get a name for the status. A lost reply has a type and text of its own. With
  // English, the set's text replaces the body's msg.
  const std::vector<Case> cases{
      {"invalid token, no set: the body's msg", refused(400, R"({"msg":"Token ruim"})"), false, "INVALID_TOKEN", "Token ruim"},
      {"invalid token, English", refused(400, R"({"msg":"Token ruim"})"), true, "INVALID_TOKEN", en().googleTokenInvalid()},
      {"blocked", refused(403, R"({"error":"ACCOUNT_BLOCKED"})"), false, "ACCOUNT_BLOCKED", "Sua conta foi bloqueada."},
      {"forbidden with a known code", refused(403, R"({"error":"GOOGLE_CONTA_DIFERENTE"})"), true, "GOOGLE_CONTA_DIFERENTE",
       en().googleAccountMismatch()},
      {"forbidden", refused(403, "{}"), false, "FORBIDDEN", "Acesso negado. Verifique sua conta."},
      {"not found", refused(404, "{}"), false, "NOT_FOUND", "Serviço de autenticação não encontrado."},
      {"server error", refused(500, "{}"), false, "SERVER_ERROR", "Erro no servidor. Tente novamente em alguns instantes."},
      {"other status", refused(409, R"({"error":"CONTA_COM_SENHA"})"), true, "CONTA_COM_SENHA", en().accountHasPassword()},
      {"other status, nothing known", refused(418, "{}"), false, "UNKNOWN", "Erro na comunicação com o servidor."},
      {"no reply", ScriptedReply{.body = "{}", .cutAfter = 0}, false, "NO_CONNECTION",
       "Erro de conexão. Verifique sua internet e tente novamente."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l10n::setCurrentLocalizations(nullptr);
    if (c.english) useEnglish();
    analytics.events.clear();
    server.on("POST", "/auth/google", c.reply);
    GoogleLoginResult result = finish(auth().loginWithGoogle("google-id-token"));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorType, c.errorType);
    EXPECT_EQ(result.message, c.text);
    EXPECT_EQ(auth().errorMessage(), c.text);
    string reason = c.errorType;
    // The event carries errorType in lower case: INVALID_TOKEN becomes failure google
    // invalid_token.
    std::transform(reason.begin(), reason.end(), reason.begin(), ::tolower);
    EXPECT_EQ(analytics.events, std::vector<string>{"failure google " + reason});
  }
  l10n::setCurrentLocalizations(nullptr);
  analytics.events.clear();
  server.on("POST", "/auth/google", ok(R"({"twofa_required":true,"twofa_token":"g-2fa"})"));
  // A demand for the second factor is no failure to report: errorType names it, the token is left
  // pending for confirmarSegundoFator and no event is sent.
  GoogleLoginResult twoFactor = finish(auth().loginWithGoogle("google-id-token"));
  EXPECT_EQ(twoFactor.errorType, "TWOFA_REQUIRED");
  EXPECT_EQ(auth().twoFactorToken(), "g-2fa");
  EXPECT_TRUE(analytics.events.empty());

  server.on("POST", "/auth/google",
            ok(R"({"token":")" + kToken + R"(","user":{"id":"u1"},"google_ligado":true,"senha_removida":true})"));
  // google_ligado and senha_removida surface twice: as two flags on this result, and as a single
  // notice that auth keeps until it is taken.
  GoogleLoginResult linked = finish(auth().loginWithGoogle("google-id-token"));
  EXPECT_TRUE(linked.success);
  EXPECT_TRUE(linked.googleLinked);
  EXPECT_TRUE(linked.passwordRemoved);
  EXPECT_EQ(linked.message, "Login realizado com sucesso!");
  EXPECT_EQ(analytics.events, std::vector<string>{"login google"});
  // ligadaSemSenha stands for both flags together. Taking the notice clears it, so the next call
  // returns nullopt.
  EXPECT_EQ(auth().takeGoogleLinkNotice(), AvisoDaLigacaoDoGoogle::ligadaSemSenha);
  EXPECT_EQ(auth().takeGoogleLinkNotice(), std::nullopt) << "the notice is shown once";
}

}  // namespace
}  // namespace narvo::account
