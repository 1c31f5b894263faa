// The QR sign-in panel in a window against the scripted backend, on the fake clock: the code
// and countdown (and the QR code read back from a screenshot by zbarimg), an approval from the
// backend side, an expiry, the backend gone (failed state and the new-code button), and the
// timers stopping when the panel leaves the screen.
#include <cstdio>
#include <fstream>

#include "app/account/ui/painel_de_login_por_qr.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "tests/app/account/login_por_qr_test_access.hpp"
#include "tests/app/account/ui/account_gui_support.hpp"
#include "tests/support/temp_home.hpp"

// What the tests read of PainelDeLoginPorQr: test support, outside the product class.
namespace narvo::account::test {

struct PainelDeLoginPorQrTestAccess {
  static ui_kit::BotaoDesktop& newCodeButton(PainelDeLoginPorQr& t) { return *t.novoCodigo_; }
};

}  // namespace narvo::account::test

using QrPanelAccess = narvo::account::test::PainelDeLoginPorQrTestAccess;
using QrLoginAccess = narvo::account::test::LoginPorQrTestAccess;

namespace narvo::account::test {
namespace {

using narvo::test::ScriptedReply;
using std::string;

const string kQrData = "narvo://qr-login?s=Sess%C3%A3o-42&k=AbCdEf-gh_IJ";

string sessao(const string& id) {
  return R"({"success":true,"sessionId":")" + id + R"(","pollSecret":"ps-1","qrData":")" + kQrData +
         R"(","codigo":"482913"})";
}

// What zbarimg reads in a picture: its QR texts, one per line.
string lerQr(const std::filesystem::path& png) {
  string saida;
  FILE* p = ::popen(("zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + png.string() + "' 2>/dev/null").c_str(), "r");
  if (!p) return {};
  char b[512];
  while (std::fgets(b, sizeof b, p)) saida += b;
  ::pclose(p);
  while (!saida.empty() && (saida.back() == '\n' || saida.back() == '\r')) saida.pop_back();
  return saida;
}

class PainelDeLoginPorQrGui : public AccountGuiTest {
 protected:
  PainelDeLoginPorQr* montar() {
    painel_ = Gtk::manage(new PainelDeLoginPorQr([this]() -> core::Task<void> {
      ++sincronizacoes_;
      co_return;
    }, &clock));
    pagina_->pack_start(*painel_, true, true);
    pagina_->show_all();
    EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return painel_->estado() && !painel_->estado()->criando(); }, 5s));
    narvo::test::runMainLoopFor(100ms);
    EXPECT_LE(janela_->get_allocated_height(), 700);
    return painel_;
  }
  // One poll period on the fake clock, and its request to the end.
  void umaConsulta() {
    std::size_t antes = server.requests().size();
    clock.advance(std::chrono::seconds(3));
    narvo::test::runMainLoopUntil([&] { return server.requests().size() > antes && !QrLoginAccess::polling(*painel_->estado()); }, 5s);
    narvo::test::runMainLoopFor(100ms);
  }
  PainelDeLoginPorQr* painel_ = nullptr;
  int sincronizacoes_ = 0;
  narvo::test::TempDir fotos_;
};

TEST_F(PainelDeLoginPorQrGui, ShowsTheCodeAndCountdownAndAQrThatReadsBack) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
  montar();
  EXPECT_EQ(painel_->codigo().get_text(), "482913");
  EXPECT_TRUE(painel_->codigo().get_mapped());
  EXPECT_EQ(painel_->contagem().get_text(), "5:00");
  EXPECT_TRUE(painel_->passos().get_mapped());
  EXPECT_FALSE(QrPanelAccess::newCodeButton(*painel_).get_mapped());
  umaConsulta();
  EXPECT_EQ(painel_->contagem().get_text(), "4:57");
  captura("qr_aguardando");
  narvo::test::runMainLoopFor(200ms);
  auto foto = fotos_.path() / "painel.png";
  ASSERT_TRUE(narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), foto));
  EXPECT_EQ(lerQr(foto), kQrData);
}

TEST_F(PainelDeLoginPorQrGui, ApprovalFromThePhoneSignsIn) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
  server.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u1","email":"ana@example.org"})"});
  montar();
  umaConsulta();
  const string token = core::test::makeJwt(R"({"id":"u1","exp":1893456000})");
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"authorized","token":")" + token + R"(","refresh_token":"rt-1"})"});
  umaConsulta();
  ASSERT_TRUE(ate([&] { return auth().user().has_value() && sincronizacoes_ == 1; }));
  EXPECT_TRUE(painel_->estado()->autorizado());
  EXPECT_FALSE(painel_->codigo().get_mapped());
  EXPECT_FALSE(painel_->passos().get_mapped());
  captura("qr_aprovado");
  EXPECT_EQ(stored(core::kRefreshTokenKey), "rt-1");
}

TEST_F(PainelDeLoginPorQrGui, ExpiryAndTheBackendGoneShowTheNewCodeButton) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"expired"})"});
  montar();
  umaConsulta();
  EXPECT_TRUE(painel_->estado()->falhou());
  ASSERT_TRUE(QrPanelAccess::newCodeButton(*painel_).get_mapped());
  EXPECT_FALSE(painel_->codigo().get_mapped());
  captura("qr_expirado");

  // A new code, then the backend goes away: five failed polls end the session.
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s2")});
  server.on("GET", "/auth/qr/status/s2", ScriptedReply{.body = R"({"status":"waiting"})"});
  clicar(QrPanelAccess::newCodeButton(*painel_));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return QrLoginAccess::sessionId(*painel_->estado()) == "s2"; }, 5s));
  EXPECT_FALSE(QrPanelAccess::newCodeButton(*painel_).get_mapped());
  server.stop();
  // Polls every 3 s (and the client's own retries) on the fake clock.
  for (int i = 0; i < 120 && !painel_->estado()->falhou(); ++i) {
    clock.advance(std::chrono::seconds(1));
    narvo::test::runMainLoopFor(60ms);
  }
  ASSERT_TRUE(painel_->estado()->falhou());
  narvo::test::runMainLoopFor(100ms);
  EXPECT_TRUE(QrPanelAccess::newCodeButton(*painel_).get_mapped());
  EXPECT_FALSE(QrLoginAccess::timersActive(*painel_->estado()));
  captura("qr_falhou");
}

TEST_F(PainelDeLoginPorQrGui, LeavingTheScreenStopsTheTimersAndComingBackMakesANewSession) {
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = sessao("s1")});
  server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
  montar();
  EXPECT_TRUE(QrLoginAccess::timersActive(*painel_->estado()));
  painel_->hide();
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(QrLoginAccess::timersActive(*painel_->estado()));
  clock.advance(std::chrono::seconds(9));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(requestsTo("/auth/qr/status/s1"), 0u);
  painel_->show();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsTo("/auth/qr/generate") == 2; }, 5s));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return QrLoginAccess::timersActive(*painel_->estado()); }, 5s));
}

}  // namespace
}  // namespace narvo::account::test
