// The QR device sign-in on the fake clock against the scripted backend: the default and past
// expiries, the countdown, polling with its failure count, answers of an older session, the
// approval with and without a token, the limit on waiting for the user after an approval, and
// the poll secret kept out of logs and shown errors.
#include <gtest/gtest.h>

#include "app/account/login_por_qr.hpp"
#include "tests/app/account/auth_test_support.hpp"
#include "tests/app/account/login_por_qr_test_access.hpp"

using QrLoginAccess = narvo::account::test::LoginPorQrTestAccess;

namespace narvo::account {
namespace {

using namespace std::chrono_literals;
using narvo::test::ScriptedReply;
using std::string;

// Runs LoginPorQr against a scripted server and a clock moved by hand. criarSessao creates a
// session and starts a countdown and a status poll; passar advances the clock in small steps and
// lets the polls finish, so a test can count requests after a given time. An approval leads to
// stored tokens and a loaded user, and callbacks record the login and the account sync. qr_ holds
// raw pointers to what the base fixture provides, so it is built after the base SetUp and
// destroyed before the base TearDown.
const string kToken = core::test::makeJwt(R"({"id":"u1","exp":1893456000})");
const string kSecret = "ps-7f3a9c2e";

// extra goes in before the closing brace and must bring its own leading comma. codigo is a JSON
// number here while the tests expect text, so that conversion is covered too.
string sessao(const string& id, const string& extra = "") {
  return R"({"success":true,"sessionId":")" + id + R"(","pollSecret":")" + kSecret + R"(","qrData":"narvo://qr/)" + id +
         R"(?k=AbC","codigo":482913)" + extra + "}";
}

class LoginPorQrTest : public test::AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    qr_ = std::make_unique<LoginPorQr>(LoginPorQr::Dependencies{
        .api = &api(),
        .auth = &auth(),
        .clock = &clock,
        .recordLogin = [this](const string& m) { logins.push_back(m); },
        .syncAccounts = [this]() -> core::Task<void> {
          ++sincronizacoes;
          co_return;
        },
    });
  }
  void TearDown() override {
    // Lets a sign-in still retrying on the fake clock end before the client goes away.
    qr_->parar();
    passar(30s);
    // Comes after passar, which asks qr_ whether a poll is running, and before the base class
    // takes its client down.
    qr_.reset();
    AuthTest::TearDown();
  }
  // Moves the fake clock on by `by` in steps, letting every poll it starts finish.
  void passar(std::chrono::milliseconds by) {
    // Rounds up to whole steps: 2500 ms is five, 2600 ms would be six. Waiting after each step
    // means the answer to one poll is handled before the next falls due.
    for (auto feito = 0ms; feito < by; feito += 500ms) {
      clock.advance(500ms);
      drive([&] { return !QrLoginAccess::polling(*qr_) && transport.activeTransfers() == 0; });
    }
  }
  // UTC with whole seconds, in the form 2030-01-01T00:00:00Z. A negative s gives a moment already
  // past.
  string expiraEm(std::chrono::seconds s) {
    auto t = std::chrono::system_clock::to_time_t(clock.wallNow() + s);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return b;
  }
  std::unique_ptr<LoginPorQr> qr_;
  std::vector<string> logins;
  int sincronizacoes = 0;
};

TEST(TempoRestante, MinutesAndTwoDigitSeconds) {
  EXPECT_EQ(tempoRestanteTexto(299s), "4:59");
  EXPECT_EQ(tempoRestanteTexto(7s), "0:07");
  EXPECT_EQ(tempoRestanteTexto(0s), "0:00");
  EXPECT_EQ(tempoRestanteTexto(600s), "10:00");
}

TEST_F(LoginPorQrTest, WithoutExpiryTheCodeLastsFiveMinutesAndPollsEveryThreeSeconds) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
  finish(qr_->criarSessao());
  EXPECT_FALSE(qr_->criando());
  EXPECT_FALSE(qr_->falhou());
  EXPECT_EQ(qr_->qrData(), "narvo://qr/s1?k=AbC");
  EXPECT_EQ(qr_->codigo(), "482913");
  EXPECT_EQ(qr_->restante(), 300s);
  EXPECT_TRUE(lastBody("/auth/qr/generate").contains("device_info"));
  // Polls fall due at 3, 6 and 9 s, the first a full interval after creation. So there is none
  // after 2.5 s, one after 3.5 s and three after 9.5 s, when 300 - 9 = 291 s are left.
  passar(2500ms);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), 0u);
  passar(1000ms);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), 1u);
  EXPECT_EQ(server.requests().back().target, "/auth/qr/status/s1?poll_secret=" + kSecret);
  passar(6000ms);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), 3u);
  EXPECT_EQ(tempoRestanteTexto(qr_->restante()), "4:51");  // the last whole-second step
  // The countdown to zero: expired, timers stopped, no further polls.
  passar(291s);
  // 9.5 + 291 = 300.5 s, just past the default 300 s.
  EXPECT_EQ(qr_->erro(), "Este código expirou. Gere um novo.");
  EXPECT_TRUE(qr_->falhou());
  EXPECT_FALSE(QrLoginAccess::timersActive(*qr_));
  std::size_t consultas = requestsTo("/auth/qr/status/s1");
  passar(9s);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), consultas);
}

TEST_F(LoginPorQrTest, AnExpiryAlreadyPastStartsNoTimerAndSendsNoPoll) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1", R"(,"expiresAt":")" + expiraEm(-5s) + "\"")});
  finish(qr_->criarSessao());
  EXPECT_EQ(qr_->erro(), "Este código expirou. Gere um novo.");
  EXPECT_FALSE(QrLoginAccess::timersActive(*qr_));
  passar(10s);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), 0u);

  // The same object takes a new session: the old error must go, and the server's 90 s replace the
  // default.
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s2", R"(,"expiresAt":")" + expiraEm(90s) + "\"")});
  finish(qr_->criarSessao());
  EXPECT_EQ(qr_->restante(), 90s);
  EXPECT_FALSE(qr_->erro());
}

TEST_F(LoginPorQrTest, CreationRefusedOrWithoutSuccessShowsTheFailure) {
  // The status is fine and a sessionId is present; the false success flag alone decides.
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = R"({"success":false,"sessionId":"s1"})"});
  finish(qr_->criarSessao());
  EXPECT_TRUE(qr_->falhou());
  EXPECT_EQ(qr_->erro(), "Não foi possível entrar pelo QR code. Tente um código novo.");
  server.on("POST", "/auth/qr/generate", ScriptedReply{.status = 403, .body = R"({"error":"ACCOUNT_BLOCKED"})"});
  finish(qr_->criarSessao());
  EXPECT_TRUE(qr_->falhou());
  EXPECT_EQ(qr_->erro(), core::blockedAccountMessage(core::BlockedAccountInfo{.code = "ACCOUNT_BLOCKED"}));
}

TEST_F(LoginPorQrTest, FourFailedPollsAreToleratedAndAGoodOneResetsTheCount) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  // These failed replies repeat the secret in their body, so a log line that copied the body would
  // be caught at the end.
  std::vector<ScriptedReply> respostas(4, ScriptedReply{.status = 400, .body = R"({"error":"x","poll_secret":")" + kSecret + R"("})"});
  respostas.push_back(ScriptedReply{.body = R"({"status":"waiting"})"});
  // One poll every 3 s gives a count of 4 at 12 s, 0 at 15 s and 4 at 27 s; the fifth failure in a
  // row, at 30 s, ends the session. 400 and 404 count alike.
  for (int i = 0; i < 5; ++i) respostas.push_back(ScriptedReply{.status = 404, .body = "{}"});
  server.onSequence("GET", "/auth/qr/status/s1", respostas);
  finish(qr_->criarSessao());
  passar(12s);
  EXPECT_EQ(QrLoginAccess::failures(*qr_), 4);
  EXPECT_FALSE(qr_->falhou());
  passar(3s);
  EXPECT_EQ(QrLoginAccess::failures(*qr_), 0);
  passar(12s);
  EXPECT_EQ(QrLoginAccess::failures(*qr_), 4);
  EXPECT_FALSE(qr_->falhou());
  passar(3s);
  EXPECT_TRUE(qr_->falhou());
  EXPECT_EQ(qr_->erro(), "Não foi possível entrar pelo QR code. Tente um código novo.");
  EXPECT_FALSE(QrLoginAccess::timersActive(*qr_));
  // The secret travels in the query only: never in a log line or the shown text.
  EXPECT_EQ(logText().find(kSecret), string::npos);
  EXPECT_EQ(qr_->erro()->find(kSecret), string::npos);
}

TEST_F(LoginPorQrTest, AnAnswerOfAnOlderSessionIsIgnored) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1",
            ScriptedReply{.body = R"({"status":"authorized","token":")" + kToken + R"("})", .delay = 400ms});
  finish(qr_->criarSessao());
  // Moves the clock directly because passar would wait for the poll to finish, and this test needs
  // it in flight. The 400 ms delay is real time.
  clock.advance(3s);
  narvo::test::runMainLoopUntil([&] { return QrLoginAccess::polling(*qr_); }, 2s);
  ASSERT_TRUE(QrLoginAccess::polling(*qr_));
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s2")});
  auto nova = qr_->criarSessao();  // "new code" while the old poll is on the wire
  finish(std::move(nova));
  // Lets the late answer for s1 arrive before the checks, which would otherwise pass merely
  // because it hadn't come yet.
  drive([&] { return server.requestCount("/auth/qr/status/s1") == 1 && transport.activeTransfers() == 0; });
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(qr_->autorizado());
  EXPECT_EQ(QrLoginAccess::sessionId(*qr_), "s2");
  EXPECT_FALSE(stored(core::kJwtTokenKey));
}

TEST_F(LoginPorQrTest, ApprovalStoresTheTokensAndSignsIn) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1",
            ScriptedReply{.body = R"({"status":"authorized","token":")" + kToken + R"(","refresh_token":"rt-9"})"});
  server.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u1","email":"ana@example.org"})"});
  finish(qr_->criarSessao());
  passar(3s);
  // Loading the user and syncing come after the poll, so an idle poll isn't enough to wait for.
  drive([&] { return auth().user().has_value() && sincronizacoes == 1; });
  EXPECT_TRUE(qr_->autorizado());
  EXPECT_FALSE(QrLoginAccess::timersActive(*qr_));
  EXPECT_EQ(stored(core::kJwtTokenKey), kToken);
  EXPECT_EQ(stored(core::kRefreshTokenKey), "rt-9");
  EXPECT_EQ(logins, std::vector<string>{"qr"});
  EXPECT_EQ(sincronizacoes, 1);
  passar(25s);  // signed in: the limit does nothing
  EXPECT_TRUE(qr_->autorizado());
  EXPECT_FALSE(qr_->falhou());
}

TEST_F(LoginPorQrTest, ApprovalWithoutTokenFails) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"authorized"})"});
  finish(qr_->criarSessao());
  passar(3s);
  drive([&] { return qr_->falhou(); });
  EXPECT_TRUE(qr_->falhou());
  EXPECT_FALSE(qr_->autorizado());
  EXPECT_EQ(qr_->erro(), "Não foi possível entrar pelo QR code. Tente um código novo.");
  EXPECT_TRUE(logins.empty());
}

// /auth/me keeps failing, so the approval never yields a user. By 15 + 6 = 21 s after it the
// object must have given up. The token stays stored, since it was the user request that failed.
TEST_F(LoginPorQrTest, ApprovedButNoUserFailsAfterTheLimitAndKeepsTheTokens) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"authorized","token":")" + kToken + R"("})"});
  server.on("GET", "/auth/me", ScriptedReply{.status = 503, .body = "{}"});
  finish(qr_->criarSessao());
  passar(3s);
  ASSERT_TRUE(qr_->autorizado());
  passar(15s);
  EXPECT_TRUE(qr_->autorizado() || qr_->falhou());
  passar(6s);
  EXPECT_TRUE(qr_->falhou());
  EXPECT_FALSE(auth().user());
  EXPECT_EQ(stored(core::kJwtTokenKey), kToken);
}

// Nine seconds would hold three polls if a timer were still running. parar isn't final: the same
// object can create another session.
TEST_F(LoginPorQrTest, LeavingTheScreenStopsEverything) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
  finish(qr_->criarSessao());
  qr_->parar();
  EXPECT_FALSE(QrLoginAccess::timersActive(*qr_));
  passar(9s);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), 0u);
  // Back on screen: a new session.
  finish(qr_->criarSessao());
  EXPECT_EQ(requestsTo("/auth/qr/generate"), 2u);
  EXPECT_TRUE(QrLoginAccess::timersActive(*qr_));
}

}  // namespace
}  // namespace narvo::account
