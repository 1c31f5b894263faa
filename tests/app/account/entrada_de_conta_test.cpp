// The sign-in screen's state behind the real AuthProvider and a scripted backend: the validation
// rules of both modes, Submit and its routing (signed in, second factor then cancel, new password
// then second factor, refusal, thrown error), the way back to sign-in after an account is
// created, what a mode switch clears, the blocked banner, and the Google entry with its switch on
// against a loopback token endpoint.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/entrada_de_conta.hpp"
#include "tests/app/account/auth_test_support.hpp"

// What the tests read of EntradaDeConta: test support, outside the product class.
namespace narvo::account::test {

// showsErrors reads the flag that holds the field texts back until the first Submit. isValid runs
// the form's own rule as a whole, so a test can compare it with the errors of the single fields.
struct EntradaDeContaTestAccess {
  static bool showsErrors(const EntradaDeConta& t) { return t.mostrarErros_; }
  static bool isValid(const EntradaDeConta& t) { return t.valido(); }
};

}  // namespace narvo::account::test

using SignInFormAccess = narvo::account::test::EntradaDeContaTestAccess;

namespace narvo::account {
namespace {

using core::test::makeJwt;
using narvo::test::ScriptedReply;
using std::string;
using Campo = EntradaDeConta::Campo;

// kToken and kSignedIn also exist in dialogos_de_conta_test.cpp. Both pairs sit in unnamed
// namespaces, so the two files can be linked into one program.
const string kToken = makeJwt(R"({"id":"u1","exp":1893456000})");
// Uses kToken, which therefore has to be initialised on the line above.
const string kSignedIn = R"({"token":")" + kToken + R"(","refreshToken":"r1","user":{"id":"u1","email":"ana@example.org"}})";

// Holds a form on the real provider whose hooks only write down what they were asked: changes are
// counted, focus requests and opened steps are listed in order. Both steps answer false at once,
// as a dialog left without success would, and a test that needs more replaces the hook.
class EntradaDeContaTest : public test::AuthTest {
 protected:
  void SetUp() override {
    // The base goes first, because the form below is built on auth(), which dereferences the
    // provider pointer held there.
    test::AuthTest::SetUp();
    // The language has to be set before t is read. Expected texts are then taken from t, so
    // rewording a translation does not break these tests.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));
    t = l10n::currentLocalizations();
    e = std::make_unique<EntradaDeConta>(auth());
    e->aoMudar = [this] { ++mudancas; };
    e->focar = [this](Campo c) { focos.push_back(c); };
    e->passoDeSegundoFator = [this] {
      passos.push_back("segundo fator");
      // A task that already has its value, so enviar() goes on without waiting for a dialog.
      return core::Task<bool>::fromValue(false);
    };
    e->passoDeSenhaNova = [this] {
      passos.push_back("senha nova");
      return core::Task<bool>::fromValue(false);
    };
  }
  void TearDown() override {
    // The form goes before the provider it was built on. The localizations are shared by the whole
    // process, so they are taken back for the tests that follow.
    e.reset();
    l10n::setCurrentLocalizations(nullptr);
    test::AuthTest::TearDown();
  }
  // Goes through the setters, as typing does. Leaving out the confirmation empties that field too,
  // so nothing from an earlier case stays behind.
  void preencher(const string& email, const string& senha, const string& confirmacao = {}) {
    e->definirEmail(email);
    e->definirSenha(senha);
    e->definirConfirmacao(confirmacao);
  }

  // What the new-password dialog does when the user saves a valid password.
  core::Task<bool> definirSenhaNova() {
    // Works on the provider's pending new-password request, so a login reply asking for one has to
    // come first. The Result becomes the bool that the step hook returns.
    core::Result<void> r = co_await auth().definirSenhaNova("Abcdef1!");
    co_return r.isSuccess();
  }

  l10n::AppLocalizationsPtr t;
  std::unique_ptr<EntradaDeConta> e;
  // Lets a test show that a call reported no change at all, by comparing the count before and
  // after it.
  int mudancas = 0;
  std::vector<Campo> focos;
  std::vector<string> passos;
};

TEST_F(EntradaDeContaTest, EmptySubmitShowsTheMessagesAndSendsNothing) {
  EXPECT_FALSE(e->erroDoEmail()) << "no texts before the first Submit";
  finish(e->enviar());
  // An empty address has a text of its own, while the empty password gets the same length rule as
  // a short one.
  EXPECT_EQ(e->erroDoEmail(), t->emailRequiredError());
  EXPECT_EQ(e->erroDaSenha(), t->passwordLengthRule());
  // Sign-in mode has no confirmation field, so its emptiness is not an error.
  EXPECT_FALSE(e->erroDaConfirmacao());
  EXPECT_EQ(requestsTo("/auth/login"), 0u);
  EXPECT_FALSE(e->ocupado());
}

TEST_F(EntradaDeContaTest, SignInRules) {
  // "ééé" takes six bytes in UTF-8 and would pass a limit of four if bytes were counted.
  struct Caso {
    const char* email;
    const char* senha;
    bool emailOk, senhaOk;
  } casos[] = {
      {"ana@example.org", "abc", true, false},  // three characters: refused before any request
      {"ana@example.org", "abcd", true, true},  // four are sent
      {"ana@example.org", "ééé", true, false},  // counted in characters, not bytes
      {"  ana@example.org  ", "abcd", true, true},
      {"ana@example", "abcd", false, true},
      {"ana@@example.org", "abcd", false, true},
      {"   ", "abcd", false, true},
  };
  // An invalid address makes this Submit fail before any request and still turns the texts on.
  // Without it the cases that expect an error would find none.
  e->definirEmail("x");
  finish(e->enviar());  // the show-errors flag on
  for (const Caso& c : casos) {
    SCOPED_TRACE(string(c.email) + " / " + c.senha);
    preencher(c.email, c.senha);
    EXPECT_EQ(!e->erroDoEmail(), c.emailOk);
    EXPECT_EQ(!e->erroDaSenha(), c.senhaOk);
    EXPECT_EQ(SignInFormAccess::isValid(*e), c.emailOk && c.senhaOk);
  }
  // 101 characters, well formed otherwise.
  string longo = string(89, 'a') + "@example.org";
  // 89 letters and the 12 characters of "@example.org" make 101. The check keeps the boundary
  // exact if the literal is ever edited.
  ASSERT_EQ(longo.size(), 101u);
  e->definirEmail(longo);
  EXPECT_EQ(e->erroDoEmail(), t->invalidEmailError());
  // Dropping one letter leaves 100 characters, the longest address accepted.
  e->definirEmail(longo.substr(1));
  EXPECT_FALSE(e->erroDoEmail());
  EXPECT_EQ(requestsTo("/auth/login"), 0u);
}

TEST_F(EntradaDeContaTest, CreateAccountRules) {
  e->trocarModo(ModoDeEntrada::criar);
  // Submitting the empty form turns the texts on for the cases below and sends nothing.
  finish(e->enviar());
  struct Caso {
    const char* senha;
    const char* confirmacao;
    bool senhaOk, confirmacaoOk;
  } casos[] = {
      {"Abcdef1!", "Abcdef1!", true, true},
      {"abcdef1!", "abcdef1!", false, true},   // no upper-case letter
      {"Abcdefg!", "Abcdefg!", false, true},   // no digit
      {"Abc1!", "Abc1!", false, true},         // too short
      {"Abc def1#!", "Abc def1#!", true, true},  // other characters do not hurt
      {"Abcdef1!", "Abcdef1", true, false},
      {"Abcdef1!", "abcdef1!", true, false},   // compared exactly
      {"", "", false, true},
  };
  // The two fields are judged apart: "abcdef1!" typed twice fails the password rule but matches
  // its confirmation, and two empty fields count as matching.
  for (const Caso& c : casos) {
    SCOPED_TRACE(string(c.senha) + " / " + c.confirmacao);
    preencher("ana@example.org", c.senha, c.confirmacao);
    EXPECT_EQ(!e->erroDaSenha(), c.senhaOk);
    // A missing error is compared as an empty text, so one line checks both whether the error is
    // there and what it says.
    EXPECT_EQ(e->erroDaConfirmacao() ? *e->erroDaConfirmacao() : "", c.confirmacaoOk ? "" : t->passwordsDoNotMatch());
    EXPECT_EQ(SignInFormAccess::isValid(*e), c.senhaOk && c.confirmacaoOk);
  }
  EXPECT_EQ(requestsTo("/auth/register"), 0u);
}

TEST_F(EntradaDeContaTest, EnterMovesThroughTheFieldsThenSubmits) {
  e->enterNoCampo(Campo::email);
  e->trocarModo(ModoDeEntrada::criar);
  e->enterNoCampo(Campo::senha);
  // The focus list in order: Enter in the e-mail field moves to the password, the switch to create
  // mode asks for the e-mail field, and Enter in the password field moves to the confirmation,
  // which exists only in that mode.
  EXPECT_EQ(focos, (std::vector<Campo>{Campo::senha, Campo::email, Campo::confirmacao}));
  EXPECT_FALSE(SignInFormAccess::showsErrors(*e));
  e->enterNoCampo(Campo::confirmacao);
  EXPECT_TRUE(SignInFormAccess::showsErrors(*e)) << "Enter in the last field is Submit";
  // The switch turns the flag off again, so the last check can only pass through the Enter that
  // follows.
  e->trocarModo(ModoDeEntrada::entrar);
  e->enterNoCampo(Campo::senha);
  EXPECT_TRUE(SignInFormAccess::showsErrors(*e)) << "in sign-in mode Enter in the password field is Submit";
}

TEST_F(EntradaDeContaTest, SignedInNeedsNothingMore) {
  // The delay keeps the reply away long enough to see the form busy in between.
  server.on("POST", "/auth/login", ScriptedReply{.body = kSignedIn, .delay = std::chrono::milliseconds(100)});
  preencher(" ana@example.org ", "Secret-pw1");
  // watch() and not finish(), because the test needs a look at the form before the task ends.
  auto saida = watch(e->enviar());
  EXPECT_TRUE(e->ocupado());
  drive([&] { return saida->done; });
  EXPECT_FALSE(e->ocupado());
  EXPECT_TRUE(auth().user());
  EXPECT_FALSE(e->erro());
  EXPECT_TRUE(passos.empty());
  EXPECT_EQ(lastBody("/auth/login")["email"], "ana@example.org") << "trimmed";
  EXPECT_EQ(lastBody("/auth/login")["password"], "Secret-pw1");
}

TEST_F(EntradaDeContaTest, SecondFactorOpensItsStepNotBusyAndCancelLeavesNoError) {
  server.on("POST", "/auth/login", ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-1"})"});
  // Starts as true, so the check below fails as well if the step never ran.
  bool ocupadoNoPasso = true;
  e->passoDeSegundoFator = [&] {
    passos.push_back("segundo fator");
    // Read inside the step: the form has to give up its busy state before it opens the dialog, not
    // after the dialog ends.
    ocupadoNoPasso = e->ocupado();
    auth().cancelarSegundoFator();  // what the dialog does when cancelled
    return core::Task<bool>::fromValue(false);
  };
  preencher("dois@example.org", "Secret-pw1");
  finish(e->enviar());
  EXPECT_EQ(passos, std::vector<string>{"segundo fator"});
  EXPECT_FALSE(ocupadoNoPasso);
  EXPECT_FALSE(e->ocupado());
  EXPECT_FALSE(e->erro());
  EXPECT_FALSE(auth().user());
  // Cancelling drops the challenge in the provider, so no later step can pick it up.
  EXPECT_FALSE(auth().twoFactorToken());
}

TEST_F(EntradaDeContaTest, PasswordResetBySupportOpensTheNewPasswordStep) {
  pendNewPasswordRequest();  // leaves the token pending and the reply scripted
  // Drops the request that the helper left pending. The one used below then has to come from this
  // form's own Submit, which gets the same scripted login reply.
  auth().cancelarSenhaNova();
  preencher("suporte@example.org", "Old-pw1");
  // The new-password step itself goes on to the second factor when the backend asks.
  server.on("POST", "/auth/senha/criar", ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-9"})"});
  // The scripted answer to the new password is a challenge, and it arrives while this step runs,
  // after the form has already chosen its route.
  e->passoDeSenhaNova = [&]() -> core::Task<bool> {
    passos.push_back("senha nova");
    return definirSenhaNova();
  };
  finish(e->enviar());
  // Just one step, although "c-9" is pending afterwards: the form leaves the second factor to the
  // new-password step and does not open it a second time.
  EXPECT_EQ(passos, std::vector<string>{"senha nova"});
  EXPECT_EQ(auth().twoFactorToken(), "c-9");
  EXPECT_FALSE(e->ocupado());
  EXPECT_FALSE(e->erro());
}

TEST_F(EntradaDeContaTest, RefusalShowsTheProviderTextSanitised) {
  server.on("POST", "/auth/login",
            ScriptedReply{.status = 401, .body = R"({"error":"X","msg":"Falhou em https://api.example.org/login?token=abc123secret"})"});
  preencher("ana@example.org", "wrong-pw");
  finish(e->enviar());
  ASSERT_TRUE(e->erro());
  // This check and the next belong together: the token value has to go, but the readable part of
  // the backend's message has to stay.
  EXPECT_EQ(e->erro()->find("abc123secret"), string::npos) << *e->erro();
  EXPECT_NE(e->erro()->find("Falhou em"), string::npos) << *e->erro();
  EXPECT_FALSE(e->ocupado());
}

TEST_F(EntradaDeContaTest, ThrownErrorShowsTheSignInErrorWithoutItsPrefixOrSecrets) {
  // Replaces the call to the provider, so the task ends in an exception and not in a refusal.
  e->entrarComSenha = [](string, string) -> core::Task<bool> {
    return core::Task<bool>::fromError(
        std::make_exception_ptr(std::runtime_error("Exception: rede caiu em http://10.0.0.5/x?password=hunter2")));
  };
  preencher("ana@example.org", "Secret-pw1");
  finish(e->enviar());
  ASSERT_TRUE(e->erro());
  // Compared by its beginning, because what is left of the address after masking is not fixed
  // here. "Exception: rede caiu ..." loses its prefix first and then goes into the translated
  // sentence.
  EXPECT_TRUE(e->erro()->starts_with(t->signInErrorWithDetail("rede caiu"))) << *e->erro();
  EXPECT_EQ(e->erro()->find("Exception: "), string::npos);
  EXPECT_EQ(e->erro()->find("hunter2"), string::npos) << *e->erro();
  EXPECT_FALSE(e->ocupado());
  EXPECT_EQ(textoDoErroLancado("Exception: x"), "x");
  // Only a prefix at the very start is removed; the same words further in belong to the message.
  EXPECT_EQ(textoDoErroLancado("Erro: Exception: x"), "Erro: Exception: x");
}

TEST_F(EntradaDeContaTest, CreatedAccountReturnsToSignInWithTheEmailKept) {
  e->trocarModo(ModoDeEntrada::criar);
  // The switch to create mode has already asked for the e-mail field; clearing here leaves only
  // what the finished sign-up asks for.
  focos.clear();
  server.on("POST", "/auth/register", ScriptedReply{.body = R"({"msg":"Conta criada","email_confirmacao_pendente":true})"});
  preencher(" nova@example.org", "Abcdef1!", "Abcdef1!");
  finish(e->enviar());
  EXPECT_EQ(e->modo(), ModoDeEntrada::entrar);
  EXPECT_EQ(e->sucesso(), t->confirmEmailToFinishSignUp());
  // The address was typed with a leading blank and comes back trimmed, ready for the sign-in that
  // follows.
  EXPECT_EQ(e->email(), "nova@example.org");
  EXPECT_EQ(e->senha(), "");
  EXPECT_EQ(e->confirmacao(), "");
  EXPECT_FALSE(SignInFormAccess::showsErrors(*e));
  EXPECT_FALSE(e->erroDaSenha()) << "the emptied password shows no text";
  // The e-mail is already filled in, so the password is the next thing to type.
  EXPECT_EQ(focos, std::vector<Campo>{Campo::senha});
  EXPECT_EQ(lastBody("/auth/register")["email"], "nova@example.org");
  EXPECT_FALSE(auth().user()) << "creating does not sign in";

  // A refusal of the backend shows its message.
  e->trocarModo(ModoDeEntrada::criar);
  server.on("POST", "/auth/register", ScriptedReply{.status = 409, .body = R"({"error":"EMAIL_EM_USO","msg":"E-mail em uso"})"});
  preencher("nova@example.org", "Abcdef1!", "Abcdef1!");
  finish(e->enviar());
  // A refused sign-up stays in create mode, so the user can correct the form and send it again.
  EXPECT_EQ(e->modo(), ModoDeEntrada::criar);
  EXPECT_TRUE(e->erro());
  EXPECT_FALSE(e->ocupado());
}

TEST_F(EntradaDeContaTest, ModeSwitchClearsNoticesAndTheBannerButKeepsTheFields) {
  server.on("POST", "/auth/login", ScriptedReply{.status = 401, .body = R"({"error":"LOGIN_INVALIDO","msg":"Dados errados"})"});
  // Three characters fail the form's own rule and bring up the field text. The fourth, added
  // below, lets the request through and brings up the backend's refusal, so the switch has both
  // kinds of text to clear.
  preencher("ana@example.org", "abc");
  finish(e->enviar());
  EXPECT_TRUE(e->erroDaSenha());
  e->definirSenha("abcd");
  finish(e->enviar());
  EXPECT_EQ(e->erro(), auth().errorMessage()) << "the provider's text";
  auth().handleAccountBlocked(core::BlockedAccountInfo{.code = "ACCOUNT_BLOCKED", .reason = "fraude"});
  EXPECT_FALSE(e->mostrarBloqueio()) << "an error text hides the banner";

  focos.clear();
  e->trocarModo(ModoDeEntrada::criar);
  EXPECT_FALSE(e->erro());
  EXPECT_FALSE(e->sucesso());
  EXPECT_FALSE(e->erroDaSenha());
  EXPECT_FALSE(SignInFormAccess::showsErrors(*e));
  // The switch reaches beyond the form: it also clears the blocked account kept in the provider,
  // without which the banner would return once the error text is gone.
  EXPECT_FALSE(auth().blockedAccount());
  EXPECT_EQ(e->email(), "ana@example.org");
  // Notices go but typed text stays, the password included.
  EXPECT_EQ(e->senha(), "abcd");
  EXPECT_EQ(focos, std::vector<Campo>{Campo::email});
  int antes = mudancas;
  e->trocarModo(ModoDeEntrada::criar);
  EXPECT_EQ(mudancas, antes) << "the same mode changes nothing";
}

TEST_F(EntradaDeContaTest, BlockedBannerAndQrPanelRules) {
  EXPECT_FALSE(e->mostrarBloqueio());
  auth().handleAccountBlocked(core::BlockedAccountInfo{.code = "ACCOUNT_BLOCKED", .reason = "fraude"});
  // The report does not finish within the call, so the test runs on until the account is marked as
  // blocked and the user is gone.
  drive([&] { return auth().blockedAccount() && !auth().user(); });
  EXPECT_TRUE(e->mostrarBloqueio());
  // The limit is inclusive: the panel shows at a width of 1060 and not half a unit below.
  EXPECT_TRUE(e->mostrarPainelDeQr(1060));
  EXPECT_FALSE(e->mostrarPainelDeQr(1059.5));
  e->trocarModo(ModoDeEntrada::criar);
  EXPECT_FALSE(e->mostrarPainelDeQr(1920)) << "never beside the create form";
}

TEST_F(EntradaDeContaTest, ResultsAfterTheScreenWentAreDropped) {
  server.on("POST", "/auth/login", ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-1"})", .delay = std::chrono::milliseconds(200)});
  preencher("ana@example.org", "Secret-pw1");
  auto saida = watch(e->enviar());
  // The form is destroyed while the login reply is still 200 ms away. The watched task must
  // nevertheless end, and it must not touch the form's members when it resumes.
  e.reset();
  drive([&] { return saida->done; });
  EXPECT_TRUE(passos.empty()) << "no dialog for a screen that is gone";
}

TEST(MensagemDaFalhaDoGoogle, EachReasonHasItsText) {
  // A plain TEST has no fixture, so it sets the language itself and takes it back at the end.
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));
  auto t = l10n::currentLocalizations();
  // The user's own cancellation gets no text at all, which the form tests below rely on.
  EXPECT_FALSE(mensagemDaFalhaDoGoogle(MotivoDaFalhaDoGoogle::cancelado));
  EXPECT_EQ(mensagemDaFalhaDoGoogle(MotivoDaFalhaDoGoogle::navegadorNaoAbriu), t->googleSignInBrowserFailed());
  EXPECT_EQ(mensagemDaFalhaDoGoogle(MotivoDaFalhaDoGoogle::tempoEsgotado), t->googleSignInTimedOut());
  EXPECT_EQ(mensagemDaFalhaDoGoogle(MotivoDaFalhaDoGoogle::rede), "Erro de conexão. Verifique sua internet e tente novamente.");
  // Failures that the user can do nothing specific about share the general text.
  for (auto m : {MotivoDaFalhaDoGoogle::naoConfigurado, MotivoDaFalhaDoGoogle::recusado, MotivoDaFalhaDoGoogle::respostaInvalida})
    EXPECT_EQ(mensagemDaFalhaDoGoogle(m), t->googleSignInError());
  l10n::setCurrentLocalizations(nullptr);
}

// The Google entry, built with its switch on: the browser is played by the test, the token
// endpoint and the backend are loopback servers.
class EntradaPeloGoogleTest : public EntradaDeContaTest {
 protected:
  // Returns the value as it stands in the address, still percent-encoded, or an empty string if
  // the name is missing. The leading [?&] makes the whole name match: in "?a=1&state=xy&b=2",
  // state gives "xy". The name goes into the pattern unescaped, so it must hold no regex
  // characters.
  static string parametro(const string& url, const string& nome) {
    std::smatch m;
    if (std::regex_search(url, m, std::regex("[?&]" + nome + "=([^&]*)"))) return m[1];
    return {};
  }
  void SetUp() override {
    EntradaDeContaTest::SetUp();
    // Replaces the form that the base built with the switch off. Hooks belong to the form, so
    // those needed here are set again; focar and passoDeSenhaNova are not, and focos stays empty
    // in these tests.
    e = std::make_unique<EntradaDeConta>(auth(), true);
    e->aoMudar = [this] { ++mudancas; };
    e->trazerParaFrente = [this] { ++trazidas; };
    e->passoDeSegundoFator = [this] {
      passos.push_back("segundo fator");
      return core::Task<bool>::fromValue(false);
    };
    // The form calls this to get the sign-in object for an attempt and hands in what should run
    // when the code arrives, here the path that ends in trazerParaFrente.
    e->criarGoogle = [this](std::function<void()> aoReceber) {
      GoogleLoopbackSignIn::Dependencies d;
      d.config.cliente = GoogleClientConfig{"cliente.example", ""};
      d.config.baseDaAutorizacao = "https://auth.example.test";
      d.config.baseDoToken = tokens.baseUrl();
      d.config.emissor = "accounts.example.test";
      d.clock = &clock;
      d.onCodeReceived = std::move(aoReceber);
      // Stands in for the browser: it keeps the address, reports success and opens nothing, so the
      // authorization host is never contacted.
      d.openUrl = [this](string url) {
        urlVista = url;
        return core::Task<bool>::fromValue(true);
      };
      return std::make_shared<GoogleLoopbackSignIn>(std::move(d));
    };
    tokens.onHandler("POST", "/token", [this](const narvo::test::RecordedRequest&) {
      string nonce = parametro(urlVista, "nonce");
      string id = makeJwt(R"({"aud":"cliente.example","iss":"https://accounts.example.test","exp":1893456000,"nonce":")" +
                          nonce + R"("})");
      return ScriptedReply{.body = R"({"id_token":")" + id + R"("})"};
    });
  }
  // The browser comes back with a code.
  void voltarDoNavegador() {
    // Waits up to five seconds of real time while the main loop runs. A failed ASSERT leaves only
    // this helper, so the calling test would still go on.
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !urlVista.empty(); }, std::chrono::seconds(5)));
    string redirect = parametro(urlVista, "redirect_uri");
    auto porta = std::stoi(redirect.substr(redirect.rfind("%3A") + 3));
    httplib::Client c("127.0.0.1", porta);
    // The call blocks this thread until the answer is there, so the listener has to reply without
    // help from the main loop. The state goes back unchanged, taken from the address of this very
    // attempt.
    auto r = c.Get("/?code=codigo-1&state=" + parametro(urlVista, "state"), httplib::Headers{{"Host", "127.0.0.1:" + std::to_string(porta)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }

  narvo::test::LoopbackServer tokens;
  string urlVista;
  int trazidas = 0;
};

TEST_F(EntradaPeloGoogleTest, WaitsForTheBrowserThenSignsIn) {
  server.on("POST", "/auth/google", ScriptedReply{.body = kSignedIn});
  auto saida = watch(e->iniciarGoogle());
  // Both flags are up as soon as the call returns, before the browser has answered.
  EXPECT_TRUE(e->googleRodando());
  EXPECT_TRUE(e->aguardandoGoogle());
  auto outra = watch(e->iniciarGoogle());  // a second start joins the running one
  voltarDoNavegador();
  drive([&] { return saida->done && outra->done; });
  EXPECT_FALSE(saida->error);
  EXPECT_TRUE(auth().user());
  EXPECT_EQ(trazidas, 1) << "the window comes to the front when the code arrives";
  EXPECT_FALSE(e->googleRodando());
  EXPECT_FALSE(e->erro());
  // One token request for two starts shows that the second opened no attempt of its own.
  EXPECT_EQ(tokens.requests().size(), 1u);
}

TEST_F(EntradaPeloGoogleTest, CancelEndsSilentlyAndSubmitCancelsFirst) {
  auto saida = watch(e->iniciarGoogle());
  // Cancelling only after the address was handed out covers an attempt that is already waiting for
  // the browser.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !urlVista.empty(); }, std::chrono::seconds(5)));
  e->cancelarGoogle();
  drive([&] { return saida->done; });
  EXPECT_FALSE(e->googleRodando());
  EXPECT_FALSE(e->erro()) << "a cancelled attempt shows nothing";

  // Without this the next wait would be satisfied by the first attempt's address.
  urlVista.clear();
  // Nobody waits for this attempt by itself; Submit below has to end it before the password
  // sign-in goes through.
  watch(e->iniciarGoogle());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !urlVista.empty(); }, std::chrono::seconds(5)));
  server.on("POST", "/auth/login", ScriptedReply{.body = kSignedIn});
  preencher("ana@example.org", "Secret-pw1");
  finish(e->enviar());
  EXPECT_FALSE(e->googleRodando());
  EXPECT_TRUE(auth().user());
  // No code ever came back in either attempt, so the token endpoint must not have been asked.
  EXPECT_EQ(tokens.requests().size(), 0u);
}

TEST_F(EntradaPeloGoogleTest, BackendRefusalAndSecondFactor) {
  server.on("POST", "/auth/google", ScriptedReply{.status = 400, .body = R"({"error":"GOOGLE_X","msg":"Recusado"})"});
  auto saida = watch(e->iniciarGoogle());
  voltarDoNavegador();
  drive([&] { return saida->done; });
  ASSERT_TRUE(e->erro());
  EXPECT_FALSE(auth().user());

  // voltarDoNavegador() would otherwise read the port and state of the attempt that has ended.
  urlVista.clear();
  server.on("POST", "/auth/google", ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"g-2"})"});
  saida = watch(e->iniciarGoogle());
  EXPECT_FALSE(e->erro()) << "a new attempt clears the old text";
  voltarDoNavegador();
  drive([&] { return saida->done; });
  // A challenge from the Google route opens the same step as one from the password route.
  EXPECT_EQ(passos, std::vector<string>{"segundo fator"});
  EXPECT_FALSE(e->googleRodando());
}

TEST_F(EntradaPeloGoogleTest, LeavingTheScreenCancelsTheAttempt) {
  auto saida = watch(e->iniciarGoogle());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !urlVista.empty(); }, std::chrono::seconds(5)));
  // Destroying the form has to cancel the attempt, or the task would go on waiting for a browser
  // that never returns and the next line would not finish.
  e.reset();
  drive([&] { return saida->done; });
  EXPECT_TRUE(saida->done);
  EXPECT_FALSE(auth().user());
}

// Uses the plain fixture, whose form is built without the second argument and so follows the
// product's own setting.
TEST_F(EntradaDeContaTest, GoogleSwitchOffOffersNothing) {
  EXPECT_FALSE(kEntradaPeloGoogle);
  EXPECT_FALSE(e->googleLigado());
  bool criado = false;
  // Set only to notice a call. With the switch off, iniciarGoogle() still has to return a task
  // that ends, without asking for a sign-in object.
  e->criarGoogle = [&](std::function<void()>) {
    criado = true;
    return std::shared_ptr<GoogleLoopbackSignIn>();
  };
  finish(e->iniciarGoogle());
  EXPECT_FALSE(criado);
}

}  // namespace
}  // namespace narvo::account
