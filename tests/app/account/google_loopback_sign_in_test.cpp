// The Google loopback sign-in, end to end on 127.0.0.1: an injected opener plays the browser
// (GETs to the redirect address with a chosen method, Host, path, state, error and code), a
// loopback token endpoint re-derives the PKCE challenge from the verifier and answers 200, 400
// or slowly; real OpenSSL; the fake clock for the browser wait. Nothing contacts Google.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "app/account/google_loopback_sign_in.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "tests/app/account/auth_test_support.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"

// What the tests read of GoogleLoopbackSignIn: test support, outside the product class.
namespace narvo::account::test {

// Drives GoogleLoopbackSignIn through whole sign-ins with the outside parties replaced. criar
// wires the object to a scripted browser, a loopback token server and a fake clock; start hands
// the authorization URL to the opener, which keeps its state, nonce, challenge and redirect
// address in the fixture. A test then waits for that URL, plays the redirect with a blocking GET
// and runs the main loop until the watched result is done. The kept values belong to the latest
// URL, so a test that waits for a second one must clear urlVista first.
struct GoogleLoopbackSignInTestAccess {
  // The bound port while the loopback server runs, else 0.
  static int serverPort(const GoogleLoopbackSignIn& t) { return t.portaDoServidor(); }
};

}  // namespace narvo::account::test

using GoogleSignInAccess = narvo::account::test::GoogleLoopbackSignInTestAccess;

namespace narvo::account {
namespace {

using namespace std::chrono_literals;
using narvo::test::ScriptedReply;
using std::string;

const string kCliente = "narvo-desktop.apps.example";
const string kEmissor = "accounts.example.test";

// Returns the value still percent-encoded, or an empty string when the name is absent. The leading
// [?&] keeps state from matching the tail of a longer name. The name enters the regex unescaped,
// so it must hold no special characters.
string parametro(const string& url, const string& nome) {
  std::smatch m;
  if (std::regex_search(url, m, std::regex("[?&]" + nome + "=([^&]*)"))) return m[1];
  return {};
}
// Undoes form encoding: %2F becomes a slash and + a space. A % with fewer than two characters
// after it is copied as it stands; std::stoi throws on a pair such as zz.
string decodificar(const string& s) {
  string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

class GoogleLoopbackSignInTest : public core::test::AsyncTest {
 protected:
  // The sign-in keeps a pointer to clock and the address of tokens, so it must be destroyed before
  // the fixture. The authorization base is only parsed by the opener, while the token base must be
  // a running server.
  std::unique_ptr<GoogleLoopbackSignIn> criar(std::function<core::Task<bool>(string)> abrir) {
    GoogleLoopbackSignIn::Dependencies d;
    d.config.cliente = GoogleClientConfig{kCliente, ""};
    d.config.baseDaAutorizacao = "https://auth.example.test";
    d.config.baseDoToken = tokens.baseUrl();
    d.config.emissor = kEmissor;
    d.openUrl = std::move(abrir);
    d.clock = &clock;
    return std::make_unique<GoogleLoopbackSignIn>(std::move(d));
  }
  // The token endpoint: checks the verifier against the challenge the browser saw.
  void tokenEndpoint(std::function<ScriptedReply(const string& nonce)> resposta) {
    // The handler reads desafioVisto and nonceVisto when the request arrives, so it can be
    // registered before start has produced them. It keeps its own copy of resposta, which outlives
    // this call.
    tokens.onHandler("POST", "/token", [this, resposta](const narvo::test::RecordedRequest& r) {
      string verifier;
      for (const auto& [k, v] : r.params)
        if (k == "code_verifier") verifier = v;
      if (verifier.empty()) {  // a form body: the server may not parse it into params
        // The leading ? gives the first form field the delimiter parametro looks for; without it a
        // body starting with code_verifier= would not match.
        verifier = decodificar(parametro("?" + r.body, "code_verifier"));
      }
      // A verifier that doesn't hash to the challenge in the authorization URL is refused here, so
      // a success through this endpoint also proves that the two belong together.
      if (codeChallenge(verifier) != desafioVisto) return ScriptedReply{.status = 400, .body = R"({"error":"invalid_grant"})"};
      return resposta(nonceVisto);
    });
  }
  string idToken(const string& nonce, long long exp, const string& aud = "\"" + kCliente + "\"",
                 const string& iss = "https://" + kEmissor) {
    return core::test::makeJwt(R"({"aud":)" + aud + R"(,"iss":")" + iss + R"(","exp":)" + std::to_string(exp) +
                               R"(,"nonce":")" + nonce + R"(","email":"ana@example.org"})");
  }
  long long agora() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count();
  }
  // Plays the browser: remembers the authorization URL and answers true.
  std::function<core::Task<bool>(string)> navegador() {
    // Sends no request itself: it finishes at once, and the test decides later, through pedir,
    // what the browser sends back.
    return [this](string url) {
      urlVista = url;
      desafioVisto = parametro(url, "code_challenge");
      nonceVisto = parametro(url, "nonce");
      estadoVisto = parametro(url, "state");
      redirect = decodificar(parametro(url, "redirect_uri"));
      return core::Task<bool>::fromValue(true);
    };
  }
  httplib::Result pedir(const string& metodo, const string& host, const string& alvo) {
    auto porta = std::stoi(redirect.substr(redirect.rfind(':') + 1));
    httplib::Client c("127.0.0.1", porta);
    c.set_connection_timeout(2);
    httplib::Headers h{{"Host", host}};
    if (metodo == "POST") return c.Post(alvo, h, "", "text/plain");
    return c.Get(alvo, h);
  }
  string hostCerto() const { return redirect.substr(7, redirect.size() - 8); }
  // Returns at once if urlVista still holds an earlier URL, and the test would then send an old
  // state to an old port.
  bool esperarUrl() {
    return narvo::test::runMainLoopUntil([&] { return !urlVista.empty(); }, 5s);
  }

  core::FakeClock clock;
  narvo::test::LoopbackServer tokens;
  string urlVista, desafioVisto, nonceVisto, estadoVisto, redirect;
};

// With no client configured, start must end by itself before it binds a port or calls the opener.
TEST_F(GoogleLoopbackSignInTest, WithoutConfigurationNothingBindsOrOpens) {
  bool abriu = false;
  GoogleLoopbackSignIn::Dependencies d;  // the program's configuration: empty
  d.openUrl = [&](string) {
    abriu = true;
    return core::Task<bool>::fromValue(true);
  };
  GoogleLoopbackSignIn g(std::move(d));
  auto saida = watch(g.start());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 1s));
  EXPECT_EQ(saida->value->reason, MotivoDaFalhaDoGoogle::naoConfigurado);
  EXPECT_EQ(GoogleSignInAccess::serverPort(g), 0);
  EXPECT_FALSE(abriu);
  EXPECT_FALSE(configuracaoDoGoogle().cliente);
}

TEST_F(GoogleLoopbackSignInTest, PkcePiecesAreWellFormed) {
  // RFC 7636's example: verifier -> challenge.
  EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::set<char> vistos;
  for (int i = 0; i < 50; ++i) {
    string v = codeVerifier();
    ASSERT_EQ(v.size(), 64u);
    for (char c : v) {
      ASSERT_TRUE(std::isalnum((unsigned char)c) || c == '-' || c == '.' || c == '_' || c == '~') << c;
      vistos.insert(c);
    }
  }
  // The bound is below 66 so that a few symbols missing by chance don't fail the test.
  EXPECT_GT(vistos.size(), 60u);  // every symbol of 66 turns up over 3200 draws
  string s = valorAleatorio();
  EXPECT_EQ(s.size(), 43u);
  EXPECT_NE(s, valorAleatorio());
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
}

TEST_F(GoogleLoopbackSignInTest, CallbackRequestsAreCheckedInOrderThenTheCodeIsExchanged) {
  tokenEndpoint([this](const string& nonce) { return ScriptedReply{.body = R"({"id_token":")" + idToken(nonce, agora() + 600) + "\"}"}; });
  auto g = criar(navegador());
  auto saida = watch(g->start());
  ASSERT_TRUE(esperarUrl());
  EXPECT_EQ(urlVista.rfind("https://auth.example.test/o/oauth2/v2/auth?client_id=narvo-desktop.apps.example&redirect_uri=", 0), 0u);
  EXPECT_NE(urlVista.find("&response_type=code&scope=openid%20email%20profile&code_challenge="), string::npos);
  EXPECT_NE(urlVista.find("&code_challenge_method=S256&state="), string::npos);
  EXPECT_NE(urlVista.find("&prompt=select_account"), string::npos);
  EXPECT_EQ(redirect, "http://127.0.0.1:" + std::to_string(GoogleSignInAccess::serverPort(*g)) + "/");
  string host = hostCerto();
  string bom = "/?state=" + estadoVisto;
  // Each row fails one check. The favicon row has no state yet expects 404 rather than 400, so the
  // path is checked before the state. The localhost row has the right port and state and is
  // refused for the name alone. 2049 characters is one too many for a code: the good request below
  // has 2048 and passes.
  struct Caso {
    string metodo, host, alvo;
    int status;
  } casos[] = {
      {"POST", host, bom + "&code=c", 405},
      {"GET", "localhost:" + std::to_string(GoogleSignInAccess::serverPort(*g)), bom + "&code=c", 400},
      {"GET", host, "/favicon.ico", 404},
      {"GET", host, "/?state=outro&code=c", 400},
      {"GET", host, "/?code=c", 400},
      {"GET", host, bom + "&code=" + string(2049, 'x'), 400},
      {"GET", host, bom + "&code=", 400},
  };
  for (const auto& c : casos) {
    auto r = pedir(c.metodo, c.host, c.alvo);
    ASSERT_TRUE(r) << c.alvo;
    EXPECT_EQ(r->status, c.status) << c.metodo << " " << c.host << " " << c.alvo.substr(0, 40);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("cache-control"), "no-store");
  }
  narvo::test::runMainLoopFor(50ms);
  EXPECT_FALSE(saida->done);  // none of them ended the wait

  auto r = pedir("GET", host, bom + "&code=" + string(2048, 'k'));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, paginaDeSucesso());
  EXPECT_EQ(r->get_header_value("content-security-policy"), "default-src 'none'; style-src 'unsafe-inline'");
  EXPECT_EQ(r->get_header_value("referrer-policy"), "no-referrer");
  EXPECT_EQ(r->get_header_value("x-content-type-options"), "nosniff");
  // A code is taken once. This GET races with the server's shutdown, so a failed connection is as
  // good as a 410.
  auto segunda = pedir("GET", host, bom + "&code=again");
  if (segunda) EXPECT_EQ(segunda->status, 410);  // or the server has already closed
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 10s));
  ASSERT_TRUE(saida->value->idToken) << int(*saida->value->reason);
  EXPECT_EQ(GoogleSignInAccess::serverPort(*g), 0);
  auto pedido = tokens.requests().back();
  EXPECT_EQ(pedido.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_NE(pedido.body.find("grant_type=authorization_code"), string::npos);
  EXPECT_NE(pedido.body.find("client_id=" + kCliente), string::npos);
}

// access_denied maps to cancelado and server_error to recusado. The browser gets the same page
// with status 200 for both, so only the result tells them apart.
TEST_F(GoogleLoopbackSignInTest, BrowserErrorsShowTheCancelledPage) {
  for (auto [erro, motivo] : {std::pair{string("access_denied"), MotivoDaFalhaDoGoogle::cancelado},
                              std::pair{string("server_error"), MotivoDaFalhaDoGoogle::recusado}}) {
    urlVista.clear();
    auto g = criar(navegador());
    auto saida = watch(g->start());
    ASSERT_TRUE(esperarUrl());
    auto r = pedir("GET", hostCerto(), "/?state=" + estadoVisto + "&error=" + erro);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, paginaDeCancelamento());
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 5s));
    EXPECT_EQ(saida->value->reason, motivo);
  }
}

TEST_F(GoogleLoopbackSignInTest, ExchangeOutcomes) {
  // An empty motivo marks a success. resposta runs while the token request is handled, so the ID
  // token can carry the nonce of the sign-in in progress.
  struct Caso {
    string nome;
    std::function<ScriptedReply(const string&)> resposta;
    std::optional<MotivoDaFalhaDoGoogle> motivo;
  } casos[] = {
      {"400", [](const string&) { return ScriptedReply{.status = 400, .body = R"({"error":"invalid_grant"})"}; },
       MotivoDaFalhaDoGoogle::recusado},
      {"expired", [this](const string& n) { return ScriptedReply{.body = R"({"id_token":")" + idToken(n, agora() - 1) + "\"}"}; },
       MotivoDaFalhaDoGoogle::respostaInvalida},
      {"no id token", [](const string&) { return ScriptedReply{.body = R"({"access_token":"a"})"}; },
       MotivoDaFalhaDoGoogle::respostaInvalida},
      {"aud list", [this](const string& n) {
         return ScriptedReply{.body = R"({"id_token":")" + idToken(n, agora() + 60, R"(["other",")" + kCliente + "\"]", kEmissor) + "\"}"};
       },
       std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    tokens.clearRoutes();
    tokenEndpoint(c.resposta);
    urlVista.clear();
    auto g = criar(navegador());
    auto saida = watch(g->start());
    ASSERT_TRUE(esperarUrl());
    ASSERT_TRUE(pedir("GET", hostCerto(), "/?state=" + estadoVisto + "&code=4/abc-code"));
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 10s));
    EXPECT_EQ(saida->value->reason, c.motivo);
    EXPECT_EQ(saida->value->idToken.has_value(), !c.motivo.has_value());
  }
}

TEST_F(GoogleLoopbackSignInTest, CancelInEachPhaseAndTheBrowserTimeLimit) {
  // Waiting for the browser.
  auto g = criar(navegador());
  auto saida = watch(g->start());
  ASSERT_TRUE(esperarUrl());
  g->cancel();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 5s));
  EXPECT_EQ(saida->value->reason, MotivoDaFalhaDoGoogle::cancelado);
  EXPECT_EQ(GoogleSignInAccess::serverPort(*g), 0);

  // During the token request (the endpoint answers slowly).
  tokens.onHandler("POST", "/token", [](const narvo::test::RecordedRequest&) {
    // The reply takes 3 s of real time, but the wait after cancel allows only 2 s, so cancel has
    // to cut the request short instead of waiting for the answer.
    return ScriptedReply{.body = "{}", .delay = 3s};
  });
  urlVista.clear();
  saida = watch(g->start());
  ASSERT_TRUE(esperarUrl());
  ASSERT_TRUE(pedir("GET", hostCerto(), "/?state=" + estadoVisto + "&code=c"));
  // Cancelling before the request has reached the server could test the browser phase again.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return tokens.requestCount("/token") == 1; }, 5s));
  g->cancel();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 2s));
  EXPECT_EQ(saida->value->reason, MotivoDaFalhaDoGoogle::cancelado);

  // No browser reply within 180 s of the fake clock; a second start while one runs.
  urlVista.clear();
  saida = watch(g->start());
  ASSERT_TRUE(esperarUrl());
  // The second start is turned away with cancelado, and the first must go on waiting undisturbed.
  auto segunda = watch(g->start());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return segunda->done; }, 2s));
  EXPECT_EQ(segunda->value->reason, MotivoDaFalhaDoGoogle::cancelado);
  // 179 + 1 = 180: still pending at 179 s, ended at exactly 180. The 50 ms of real time would let
  // a premature timeout show.
  clock.advance(179s);
  narvo::test::runMainLoopFor(50ms);
  EXPECT_FALSE(saida->done);
  clock.advance(1s);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 2s));
  EXPECT_EQ(saida->value->reason, MotivoDaFalhaDoGoogle::tempoEsgotado);

  // The opener refuses.
  auto recusa = criar([](string) { return core::Task<bool>::fromValue(false); });
  auto r = watch(recusa->start());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return r->done; }, 2s));
  EXPECT_EQ(r->value->reason, MotivoDaFalhaDoGoogle::navegadorNaoAbriu);
}

TEST_F(GoogleLoopbackSignInTest, IdTokenChecks) {
  auto g = criar(navegador());
  long long futuro = agora() + 60;
  struct Caso {
    string token;
    bool aceito;
  } casos[] = {
      {idToken("n1", futuro), true},
      {idToken("n1", futuro, "\"" + kCliente + "\"", kEmissor), true},
      {idToken("n1", futuro, R"(["x",")" + kCliente + "\"]"), true},
      {idToken("n1", futuro, R"("other")"), false},
      {idToken("n1", futuro, R"(["x"])"), false},
      {idToken("n1", futuro, "\"" + kCliente + "\"", "http://" + kEmissor), false},
      {idToken("n1", futuro, "\"" + kCliente + "\"", "evil.example"), false},
      {idToken("n1", agora()), false},
      {idToken("n2", futuro), false},
      {"only.two", false},
      {"a.b.c", false},
  };
  for (const auto& c : casos) EXPECT_EQ(g->checkIdToken(c.token, "n1"), c.aceito) << c.token;
}

TEST_F(GoogleLoopbackSignInTest, AFailedExchangeLogsNoSecret) {
  // The request's form body, as a failure report would carry it, comes out masked.
  string corpo = "code=4/0AbC&client_id=" + kCliente + "&code_verifier=verif-123&redirect_uri=x&client_secret=shh";
  string mascarado = core::sanitizeForLog("POST /token failed, body: " + corpo);
  for (const char* segredo : {"4/0AbC", "verif-123", "shh"}) EXPECT_EQ(mascarado.find(segredo), string::npos) << mascarado;
  // And the sign-in's own log line names only the failure's kind.
  narvo::catalogue::test::LogCapture::instance().clear();
  // With the token server stopped the exchange can't connect, so the failure path runs after the
  // code has been received.
  tokens.stop();
  auto g = criar(navegador());
  auto saida = watch(g->start());
  ASSERT_TRUE(esperarUrl());
  ASSERT_TRUE(pedir("GET", hostCerto(), "/?state=" + estadoVisto + "&code=4/secret-code"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saida->done; }, 10s));
  EXPECT_EQ(saida->value->reason, MotivoDaFalhaDoGoogle::rede);
  // The capture is one shared instance, so it was cleared before the sign-in to keep out lines
  // logged earlier.
  string log = narvo::catalogue::test::LogCapture::instance().allText();
  EXPECT_EQ(log.find("secret-code"), string::npos);
}

}  // namespace
}  // namespace narvo::account
