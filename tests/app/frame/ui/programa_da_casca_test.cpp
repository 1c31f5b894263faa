// The real program under openbox as a signed-in user sees it: a stored session, the backend (a
// scripted one on 127.0.0.1) handing one server account on the fake Xtream-style server. The
// first start goes through the loading screen to the shell; the second, with the catalogue
// cached, reaches the shell without any login check or list download, and the time from the
// process start to the shell's first frame is printed. Screens are saved into $NARVO_CAPTURAS.
#include <gtest/gtest.h>

#include <thread>

#include "app/core/secure/cofre.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::frame {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::ScriptedReply;
using std::string;

bool esperar(const std::function<bool()>& pronto, std::chrono::milliseconds limite = 30s) {
  auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class ProgramaDaCasca : public testing::Test {
 protected:
  void SetUp() override {
    narvo::test::FakeXtreamServer::Options o;
    o.vodRows = 20000;
    o.seriesRows = 4000;
    o.liveRows = 3000;
    o.accounts = {narvo::test::FakeAccount{"user", "pass"}};
    xtream_ = std::make_unique<narvo::test::FakeXtreamServer>(o);
    // What an earlier test's program left in the session's keyring (its accounts) would be read
    // by this one's.
    std::system("secret-tool clear xdg:schema com.narvo.player.SecureStorage 2>/dev/null");
    vault_ = data_.path() / "com.narvo.player" / "cofre.dat";
    fs::create_directories(vault_.parent_path());
    const string token = core::test::makeJwt(R"({"id":"u-1","exp":1893456000})");
    core::Cofre(vault_).write({{"jwt_token", token},
                               {"refresh_token", "r-1"},
                               {"user_data", R"({"id":"u-1","email":"ana@example.org"})"},
                               {"dono_dos_dados_locais", "u-1"}});
    backend_.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u-1","email":"ana@example.org"})"});
    backend_.on("GET", "/sync/xtream-accounts",
                ScriptedReply{.body = R"({"accounts":[{"account_id":"c1","url":")" + xtream_->baseUrl() +
                                      R"(","username":"user","password":"pass","profile_name":"Sala","avatar_index":3}]})"});
  }
  std::unique_ptr<narvo::test::ChildProcess> iniciar() {
    fs::path programa = fs::path(std::getenv("NARVO_BUNDLE_DIR")) / "narvo";
    return std::make_unique<narvo::test::ChildProcess>(
        std::vector<string>{programa.string()},
        std::map<string, string>{{"XDG_DATA_HOME", data_.path().string()},
                                 {"XDG_CONFIG_HOME", (data_.path() / "config").string()},
                                 {"XDG_CACHE_HOME", (data_.path() / "cache").string()},
                                 {"NARVO_BACKEND_URL", backend_.baseUrl()}});
  }
  // The window's top-left corner on the screen, once it is viewable.
  std::optional<std::pair<int, int>> janela() {
    string info = narvo::test::commandOutput({"xwininfo", "-name", "Narvo Player"});
    if (info.find("IsViewable") == string::npos) return std::nullopt;
    auto valor = [&](const string& chave) {
      auto p = info.find(chave);
      return p == string::npos ? -1 : std::atoi(info.c_str() + p + chave.size());
    };
    return std::make_pair(valor("Absolute upper-left X:"), valor("Absolute upper-left Y:"));
  }
  // The window's client size, as the X server has it.
  std::pair<int, int> tamanho() {
    string info = narvo::test::commandOutput({"xwininfo", "-name", "Narvo Player"});
    auto valor = [&](const string& chave) {
      auto p = info.find(chave);
      return p == string::npos ? -1 : std::atoi(info.c_str() + p + chave.size());
    };
    return {valor("Width:"), valor("Height:")};
  }
  void tecla(const string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
  }
  // The shell is drawn: the selected sidebar entry's red bar at its place.
  bool cascaNaTela() {
    auto j = janela();
    if (!j) return false;
    for (int dx = 8; dx <= 14; ++dx) {
      guint8 r = 0, g = 0, b = 0;
      if (narvo::test::screenPixel(j->first + dx, j->second + 33, r, g, b) && r > 200 && g < 60 && b < 70) return true;
    }
    return false;
  }
  void captura(const string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    fs::create_directories(pasta);
    narvo::test::saveScreenScreenshot(fs::path(pasta) / ("programa_" + nome + ".png"));
  }
  std::size_t pedidosDeLista() const {
    std::size_t n = 0;
    for (const auto& r : xtream_->requests()) {
      if (r.path != "/player_api.php") continue;
      const string acao = r.param("action");
      n += acao.empty() || acao == "get_vod_streams" || acao == "get_series" || acao == "get_live_streams";
    }
    return n;
  }

  narvo::test::TempDir data_;
  fs::path vault_;
  narvo::test::LoopbackServer backend_;
  std::unique_ptr<narvo::test::FakeXtreamServer> xtream_;
};

TEST_F(ProgramaDaCasca, TheOnlyAccountLoadsToTheShellAndACachedStartMakesNoRequest) {
  // The movies come slowly the first time, so the loading screen can be seen under way.
  narvo::test::FakeFault lento;
  lento.chunkSize = 64 * 1024;
  lento.chunkDelay = 60ms;
  xtream_->setFault("get_vod_streams", lento);
  auto app = iniciar();
  ASSERT_TRUE(esperar([&] { return janela().has_value(); })) << app->stderrText();
  ASSERT_TRUE(esperar([&] {
    for (const auto& r : xtream_->requests())
      if (r.param("action") == "get_vod_streams") return true;
    return false;
  })) << app->stderrText();
  std::this_thread::sleep_for(300ms);
  captura("carregamento");
  ASSERT_TRUE(esperar([&] { return cascaNaTela(); }, 60s)) << app->stderrText();
  std::this_thread::sleep_for(600ms);
  captura("casca");
  // The lists reach the persistent cache shortly after their last chunk.
  std::this_thread::sleep_for(4s);
  app->terminate();
  app->waitFor(10s);
  xtream_->clearFaults();
  xtream_->clearRequests();

  const auto inicio = std::chrono::steady_clock::now();
  app = iniciar();
  ASSERT_TRUE(esperar([&] { return cascaNaTela(); }, 60s)) << app->stderrText();
  const auto ate = std::chrono::steady_clock::now() - inicio;
  std::printf("process start to the shell with a cached catalogue: %.0f ms\n",
              std::chrono::duration<double, std::milli>(ate).count());
  std::this_thread::sleep_for(1s);
  captura("casca_do_cache");
  EXPECT_EQ(pedidosDeLista(), 0u) << "no login check and no list download";
  app->terminate();
  app->waitFor(10s);
}

// Zoom redraws what is inside the window; the window keeps the size the user gave it, at every
// step up and back to 100 %.
TEST_F(ProgramaDaCasca, ZoomKeysLeaveTheWindowAsWideAsTheUserMadeIt) {
  auto app = iniciar();
  const bool naTela = esperar([&] { return cascaNaTela(); }, 60s);
  captura("zoom_inicio");
  ASSERT_TRUE(naTela) << app->stderrText();
  ASSERT_EQ(std::system("xdotool search --name 'Narvo Player' windowactivate --sync"), 0);
  for (auto [largura, altura] : {std::pair{1360, 820}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(largura) + "x" + std::to_string(altura));
    narvo::test::commandOutput({"wmctrl", "-r", "Narvo Player", "-e",
                                "0,0,0," + std::to_string(largura) + "," + std::to_string(altura)});
    ASSERT_TRUE(esperar([&] { return tamanho().first == largura; }, 5s)) << tamanho().first;
    std::this_thread::sleep_for(800ms);
    const auto antes = tamanho();
    auto depoisDe = [&](const string& passo) {
      tecla(passo);
      // A step builds the bars again, and the sidebar used to animate on the next frames.
      std::this_thread::sleep_for(900ms);
      return tamanho();
    };
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(depoisDe("ctrl+plus"), antes) << "after Ctrl+plus number " << i;
      if (i == 3) captura("zoom_150_" + std::to_string(largura));
    }
    captura("zoom_200_" + std::to_string(largura));
    EXPECT_EQ(depoisDe("ctrl+0"), antes) << "after Ctrl+0";
  }
  app->terminate();
  app->waitFor(10s);
}

}  // namespace
}  // namespace narvo::frame
