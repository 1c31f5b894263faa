// The account dialogs' states against a scripted backend behind the real AuthProvider: the
// e-mail code (confirm, wrong code, resend, already confirmed), the new password (rules first,
// then the confirmation, then the request; the second factor it can ask for; an expired
// request), the second factor (wrong code, expired challenge, mode switch), the forgot-password
// sending (sent, 429, invalid addresses), the code fields' input rules and the checklist.
#include <gtest/gtest.h>

#include "app/account/confirmacao_de_email.hpp"
#include "app/account/dialogos_de_conta.hpp"
#include "app/account/input_rules.hpp"
#include "app/account/regra_do_campo_de_codigo.hpp"
#include "app/account/segundo_fator.hpp"
#include "app/account/senha_esquecida.hpp"
#include "app/account/senha_nova.hpp"
#include "tests/app/account/auth_test_support.hpp"

// What the tests read of ConfirmacaoDeEmail: test support, outside the product class.
namespace narvo::account::test {

// The same struct also stands in confirmacao_de_email_test_access.hpp. Including that header here
// would define it twice, and the two bodies have to stay identical while both are part of one test
// program. canResend needs both flags down: a running confirmation blocks a resend just as a
// running resend does.
struct ConfirmacaoDeEmailTestAccess {
  static bool canResend(const ConfirmacaoDeEmail& t) { return !t.confirmando_ && !t.reenviando_; }
};

}  // namespace narvo::account::test

using EmailConfirmationAccess = narvo::account::test::ConfirmacaoDeEmailTestAccess;

namespace narvo::account {
namespace {

using core::test::makeJwt;
using narvo::test::ScriptedReply;
using std::string;

// The exp claim counts seconds since 1970 and falls on 2030-01-01 UTC.
const string kToken = makeJwt(R"({"id":"u1","exp":1893456000})");
// Built from kToken, so it has to stay below it: constants of one source file are initialised in
// the order they are written. The raw string pieces close and reopen around the token's quotes.
const string kSignedIn = R"({"token":")" + kToken + R"(","refreshToken":"r1","user":{"id":"u1","email":"ana@example.org"}})";

ScriptedReply ok(string body) { return ScriptedReply{.body = std::move(body)}; }
// For the 4xx replies. The dialogs tell the cases apart by what such a reply holds, so the error
// code in the body matters as much as the status.
ScriptedReply refused(int status, string body) { return ScriptedReply{.status = status, .body = std::move(body)}; }

class DialogosDeContaTest : public test::AuthTest {
 protected:
};

// Each row gives a character and whether the numeric and the backup rule take it. The last rows
// guard against a wide notion of digit or letter: é and the Arabic-Indic three are refused by both
// rules.
TEST(RegrasDosCampos, CodeFieldsKeepOnlyTheirCharacters) {
  struct Caso {
    char32_t c;
    bool numerico, backup;
  } casos[] = {{U'0', true, true},  {U'9', true, true},  {U'a', false, true}, {U'Z', false, true},
               {U'-', false, true}, {U' ', false, false}, {U'_', false, false}, {U'é', false, false},
               {U'٣', false, false} /* Arabic-Indic three */, {U'+', false, false}};
  for (const auto& caso : casos) {
    // The cast prints the code point as a number, because a char stream has no output for char32_t
    // in C++20.
    EXPECT_EQ(regraDoCodigoNumerico().aceita(caso.c), caso.numerico) << uint32_t(caso.c);
    EXPECT_EQ(regraDoCodigoDeBackup().aceita(caso.c), caso.backup) << uint32_t(caso.c);
  }
  EXPECT_EQ(regraDoCodigoNumerico().comprimentoMaximo, 6);
  EXPECT_TRUE(regraDoCodigoNumerico().numerico);
  EXPECT_EQ(regraDoCodigoDeBackup().comprimentoMaximo, 20);
  EXPECT_FALSE(regraDoCodigoDeBackup().numerico);
  // The check takes the text as it stands and trims nothing: " 12345" has six characters but fails
  // on its space, and a seventh digit fails too.
  for (auto [codigo, completo] : std::initializer_list<std::pair<const char*, bool>>{
           {"123456", true}, {"12345", false}, {"1234567", false}, {"12345a", false}, {"", false}, {" 12345", false}})
    EXPECT_EQ(codigoDeSeisDigitos(codigo), completo) << codigo;
}

TEST(RegrasDosCampos, ChecklistMarksEachRuleOnItsOwn) {
  using A = std::array<bool, 5>;
  // The positions are length, upper case, lower case, digit and symbol. "abcdefgh" meets the first
  // and third, while "Abcdef1#" meets the first four, because # is not one of the counted symbols.
  EXPECT_EQ(regrasCumpridas(""), (A{false, false, false, false, false}));
  EXPECT_EQ(regrasCumpridas("A"), (A{false, true, false, false, false}));
  EXPECT_EQ(regrasCumpridas("abcdefgh"), (A{true, false, true, false, false}));
  EXPECT_EQ(regrasCumpridas("Abcdef1!"), (A{true, true, true, true, true}));
  EXPECT_EQ(regrasCumpridas("Abcdef1#"), (A{true, true, true, true, false}));
  // The sign-up rule and the new-password rule differ on purpose: the backend decides.
  EXPECT_TRUE(senhaForte("Abc def1!"));
  // The space is what separates the two rules here. The new-password test below sends the same
  // text through SenhaNova and expects a refusal.
  EXPECT_FALSE(senhaAceita("Abc def1!"));
}

TEST(RegrasDosCampos, ShownErrorsAreMasked) {
  core::ApiError erro("X", "x", "falhou em https://api.example.org/auth?token=abc123secret&x=1");
  // Only the absence of the token value is fixed, so the masked form of the address may change
  // without breaking this test.
  string mostrado = textoDeErroExibido(erro);
  EXPECT_EQ(mostrado.find("abc123secret"), string::npos) << mostrado;
}

TEST_F(DialogosDeContaTest, EmailCodeWrongThenConfirmed) {
  signInWithEmailPending();
  ConfirmacaoDeEmail c(auth());
  std::optional<bool> fechou;
  std::vector<string> avisos;
  c.aoFechar = [&](bool r) { fechou = r; };
  c.aoAvisar = [&](const string& t) { avisos.push_back(t); };
  c.definirCodigo("12345");
  EXPECT_FALSE(c.podeConfirmar());
  // confirmar() is called although podeConfirmar() is false, so the method itself has to refuse an
  // incomplete code and not lean on a disabled button.
  finish(c.confirmar());
  EXPECT_EQ(requestsTo("/auth/email/confirmar"), 0u);

  server.on("POST", "/auth/email/confirmar", refused(400, R"({"error":"CODIGO_INVALIDO"})"));
  c.definirCodigo("123456");
  finish(c.confirmar());
  // A wrong code leaves the dialog open and idle, so the user can type another one.
  EXPECT_FALSE(fechou);
  EXPECT_FALSE(c.confirmando());
  EXPECT_EQ(c.erro(), "Código errado. Confira o e-mail e tente de novo.");
  c.definirCodigo("12345");  // the next keystroke clears it
  EXPECT_FALSE(c.erro());

  // Scripting the same route again replaces its reply for the requests that follow.
  server.on("POST", "/auth/email/confirmar", ok(R"({"ok":true})"));
  c.definirCodigo("654321");
  finish(c.confirmar());
  EXPECT_EQ(fechou, true);
  // After success the flag stays up, unlike after the refusal, so the dialog does not turn idle
  // again once it has reported its close.
  EXPECT_TRUE(c.confirmando());
  EXPECT_EQ(avisos, std::vector<string>{"E-mail confirmado."});
  // "/auth/me" still answers that the confirmation is pending, so the cleared state has to come
  // from the confirmation itself.
  EXPECT_FALSE(auth().isEmailConfirmationPending());
}

TEST_F(DialogosDeContaTest, EmailResendShowsItsTextAndClosesWhenAlreadyConfirmed) {
  signInWithEmailPending();
  ConfirmacaoDeEmail c(auth());
  std::optional<bool> fechou;
  c.aoFechar = [&](bool r) { fechou = r; };
  server.on("POST", "/auth/email/reenviar", ok("{}"));
  finish(c.reenviar());
  EXPECT_EQ(c.info(), "Enviamos um código novo para o seu e-mail.");
  EXPECT_FALSE(fechou);
  // There is no waiting period after a resend: with neither request running, the next one may
  // start at once.
  EXPECT_TRUE(EmailConfirmationAccess::canResend(c));

  server.on("POST", "/auth/email/reenviar", refused(429, R"({"error":"MUITAS_TENTATIVAS"})"));
  finish(c.reenviar());
  // A failed resend removes the text of the earlier success, so the two never show side by side.
  EXPECT_FALSE(c.info());
  ASSERT_TRUE(c.erro());
  EXPECT_FALSE(fechou);

  server.on("POST", "/auth/email/reenviar", refused(409, R"({"error":"EMAIL_JA_CONFIRMADO"})"));
  finish(c.reenviar());
  // For the dialog, an address that is already confirmed counts as success: it closes with true
  // although the reply is a 409.
  EXPECT_EQ(fechou, true);
}

TEST_F(DialogosDeContaTest, EmailRepliesAfterTheDialogClosedChangeNothing) {
  signInWithEmailPending();
  ConfirmacaoDeEmail c(auth());
  bool fechado = false;
  int fechamentos = 0;
  c.fechado = [&] { return fechado; };
  c.aoFechar = [&](bool) { ++fechamentos; };
  server.on("POST", "/auth/email/confirmar", ScriptedReply{.body = R"({"ok":true})", .delay = std::chrono::milliseconds(300)});
  c.definirCodigo("654321");
  // The order matters: the call comes first, then fechado turns true, then finish() lets the reply
  // in. With fechado set before the call, the test would no longer cover a dialog that closes
  // while its request runs.
  auto pedido = c.confirmar();
  fechado = true;  // Escape while it runs
  finish(std::move(pedido));
  EXPECT_EQ(fechamentos, 0);
}

TEST_F(DialogosDeContaTest, NewPasswordChecksRulesThenConfirmationBeforeAnyRequest) {
  pendNewPasswordRequest();
  SenhaNova s(auth());
  std::optional<ResultadoDaSenhaNova> fechou;
  s.aoFechar = [&](ResultadoDaSenhaNova r) { fechou = r; };
  struct Caso {
    string senha, confirmacao, erro;
  } casos[] = {
      {"Abc def1!", "Abc def1!", "Requisitos da senha"},  // all five rules shown met, but a space
      {"Abcdef1#x", "Abcdef1#x", "Requisitos da senha"},  // a symbol outside the set
      {"Aa1!" + string(125, 'x'), "Aa1!" + string(125, 'x'), "Requisitos da senha"},  // 129 characters
      {"short", "other", "Requisitos da senha"},        // both fail: the rules first
      {"Abcdef1!", "Abcdef1?", "As senhas não coincidem"},
  };
  // The cases share one SenhaNova, so each pass also shows that the former error gives way to the
  // new one and that a refused password does not block the next attempt.
  for (const auto& caso : casos) {
    s.definirNovaSenha(caso.senha);
    s.definirConfirmacao(caso.confirmacao);
    finish(s.salvar());
    EXPECT_EQ(s.erro(), caso.erro) << caso.senha;
  }
  // Counted after the loop, so it holds for the five refused cases together.
  EXPECT_EQ(requestsTo("/auth/senha/criar"), 0u);
  EXPECT_FALSE(fechou);

  server.on("POST", "/auth/senha/criar", ok(kSignedIn));
  // One x fewer than the refused 129-character case: 4 + 124 = 128 is the longest password
  // accepted.
  string longa = "Aa1!" + string(124, 'x');  // 128 characters
  s.definirNovaSenha(longa);
  s.definirConfirmacao(longa);
  finish(s.salvar());
  EXPECT_EQ(lastBody("/auth/senha/criar")["nova_senha"], longa);
  EXPECT_EQ(fechou, ResultadoDaSenhaNova::entrou);
  EXPECT_TRUE(auth().user());
}

TEST_F(DialogosDeContaTest, NewPasswordThenSecondFactorThenWrongCodeThenSignedIn) {
  pendNewPasswordRequest();
  SenhaNova s(auth());
  std::optional<ResultadoDaSenhaNova> r1;
  s.aoFechar = [&](ResultadoDaSenhaNova r) { r1 = r; };
  server.on("POST", "/auth/senha/criar", ok(R"({"twofa_required":true,"twofa_token":"c-9"})"));
  s.definirNovaSenha("NovaSenha1!");
  s.definirConfirmacao("NovaSenha1!");
  finish(s.salvar());
  // An assertion that stops the test, because the rest works on the challenge this step leaves in
  // the provider.
  ASSERT_EQ(r1, ResultadoDaSenhaNova::pedeSegundoFator);
  EXPECT_EQ(auth().twoFactorToken(), "c-9");

  // SegundoFator is given no token: it works on the challenge "c-9" that SenhaNova left in the
  // same provider.
  SegundoFator f(auth());
  std::optional<bool> r2;
  int recusas = 0;
  f.aoFechar = [&](bool r) { r2 = r; };
  f.aoRecusarCodigo = [&] { ++recusas; };
  finish(f.verificar("   "));  // blank: nothing
  EXPECT_EQ(requestsTo("/auth/2fa/verify-login"), 0u);

  server.on("POST", "/auth/2fa/verify-login", refused(400, R"({"error":"TWOFA_INVALID_CODE"})"));
  finish(f.verificar("111111"));
  EXPECT_EQ(f.erro(), "Código inválido. Tente de novo.");
  // A wrong code is not the end: the challenge stays usable, the error is shown and
  // aoRecusarCodigo fires once.
  EXPECT_FALSE(f.encerrado());
  EXPECT_EQ(recusas, 1);
  EXPECT_FALSE(r2);

  // Switching to the backup code drops the old error and brings the other input rule, with 20
  // characters in place of 6.
  ASSERT_TRUE(f.trocarModo());
  EXPECT_TRUE(f.backup());
  EXPECT_FALSE(f.erro());
  EXPECT_EQ(f.regra().comprimentoMaximo, 20);
  server.on("POST", "/auth/2fa/verify-login", ok(kSignedIn));
  // The outer blanks are trimmed and the hyphen is kept; the code travels as backup_code because
  // of the mode chosen above.
  finish(f.verificar(" abcd-efgh "));
  EXPECT_EQ(lastBody("/auth/2fa/verify-login")["backup_code"], "abcd-efgh");
  EXPECT_EQ(r2, true);
  EXPECT_TRUE(auth().user());
}

TEST_F(DialogosDeContaTest, ExpiredRequestsEndTheDialogs) {
  pendNewPasswordRequest();
  SenhaNova s(auth());
  server.on("POST", "/auth/senha/criar", refused(400, R"({"error":"REDEFINICAO_INVALIDA"})"));
  s.definirNovaSenha("NovaSenha1!");
  s.definirConfirmacao("NovaSenha1!");
  finish(s.salvar());
  EXPECT_TRUE(s.encerrado());
  // An ended dialog must not stay busy, or it would look as if the request were still running.
  EXPECT_FALSE(s.ocupado());
  EXPECT_EQ(s.erro(), "Este pedido de senha nova não vale mais. Entre de novo com o seu e-mail.");
  // Both fields still hold a valid password, so only the ended state can hold this second save
  // back: the request count stays at 1.
  finish(s.salvar());
  EXPECT_EQ(requestsTo("/auth/senha/criar"), 1u);

  pendTwoFactorChallenge();
  SegundoFator f(auth());
  int recusas = 0;
  f.aoRecusarCodigo = [&] { ++recusas; };
  server.on("POST", "/auth/2fa/verify-login", refused(401, R"({"error":"TWOFA_EXPIRED"})"));
  finish(f.verificar("123456"));
  EXPECT_TRUE(f.encerrado());
  EXPECT_EQ(f.erro(), "A verificação expirou. Entre de novo.");
  // An expired challenge is not a wrong code: the dialog ends without calling aoRecusarCodigo, and
  // trocarModo() refuses from then on.
  EXPECT_EQ(recusas, 0);
  EXPECT_FALSE(f.trocarModo());
}

TEST_F(DialogosDeContaTest, ForgotPasswordSendsTheTrimmedAddressAndShows429) {
  auto envio = [this](string email) { return api().forgotPassword(std::move(email)); };
  // The initial address is trimmed on the way in, while definirEmail() further down keeps the text
  // as typed. Letter case is kept in both.
  SenhaEsquecida e(envio, "  Ana@Example.org ");
  EXPECT_EQ(e.email(), "Ana@Example.org");
  EXPECT_FALSE(e.erroDoCampo());

  e.definirEmail("");
  EXPECT_EQ(e.erroDoCampo(), "Por favor, insira um email válido.");
  finish(e.enviar());
  e.definirEmail("not-an-address");
  finish(e.enviar());
  EXPECT_EQ(requestsTo("/auth/forgot-password"), 0u);

  server.on("POST", "/auth/forgot-password", refused(429, R"({"error":"RATE_LIMITED"})"));
  e.definirEmail(" Bia@Example.org  ");
  EXPECT_FALSE(e.erroDoCampo());
  finish(e.enviar());
  EXPECT_EQ(lastBody("/auth/forgot-password"), (nlohmann::json{{"email", "Bia@Example.org"}}));
  EXPECT_EQ(e.erro(), "Muitas tentativas. Espere alguns minutos e tente de novo.");
  EXPECT_FALSE(e.enviado());
  EXPECT_EQ(e.email(), " Bia@Example.org  ");

  // The body is arbitrary on purpose: the status alone makes this a success.
  server.on("POST", "/auth/forgot-password", ok(R"({"anything":1})"));
  auto a = e.enviar();
  auto b = e.enviar();  // a second quick Send is dropped
  finish(std::move(a));
  finish(std::move(b));
  // One request from the 429 attempt and one from the first of the two quick sends.
  EXPECT_EQ(requestsTo("/auth/forgot-password"), 2u);
  EXPECT_TRUE(e.enviado());
  EXPECT_FALSE(e.erro());
}

}  // namespace
}  // namespace narvo::account
