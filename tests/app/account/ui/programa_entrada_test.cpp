// The real program under openbox as a new user sees it, its backend pointed at a scripted one on
// 127.0.0.1 that knows a plain account, a two-factor one, one reset by support, a blocked one and
// one awaiting its e-mail confirmation: the splash turning into the sign-in screen, typing and
// signing in, the window narrowed below the QR breakpoint, zoom through the window keys, and a
// start with a stored session reaching the signed-in view. Screens are saved into
// $NARVO_CAPTURAS when it is set.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "app/core/secure/cofre.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::account {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::ScriptedReply;
using std::string;

bool esperar(const std::function<bool()>& pronto, std::chrono::milliseconds limite = 30s) {
  auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

void pausa(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

void xdotool(const string& argumentos) { ASSERT_EQ(std::system(("xdotool " + argumentos).c_str()), 0) << argumentos; }

class ProgramaDeEntrada : public testing::Test {
 protected:
  void SetUp() override {
    vault_ = data_.path() / "com.narvo.player" / "cofre.dat";
    fs::create_directories(vault_.parent_path());
    // The accounts the backend knows, by e-mail.
    backend_.onHandler("POST", "/auth/login", [this](const narvo::test::RecordedRequest& r) {
      auto corpo = nlohmann::json::parse(r.body, nullptr, false);
      string email = corpo.is_object() ? corpo.value("email", "") : "";
      if (email == "ana@example.org" && corpo.value("password", "") == "Secret-pw1") return entrou("u-1", email, false);
      if (email == "pendente@example.org") return entrou("u-5", email, true);
      if (email == "dois@example.org") return ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-1"})"};
      if (email == "suporte@example.org")
        return ScriptedReply{.body = R"({"senha_redefinida":true,"token_da_senha_nova":"np-1"})"};
      if (email == "bloqueada@example.org")
        return ScriptedReply{.status = 403, .body = R"({"error":"ACCOUNT_BLOCKED","motivo":"fraude"})"};
      return ScriptedReply{.status = 401, .body = R"({"error":"LOGIN_INVALIDO"})"};
    });
    backend_.onHandler("GET", "/auth/me", [this](const narvo::test::RecordedRequest&) {
      return ScriptedReply{.body = usuario_.empty() ? R"({"id":"u-1","email":"ana@example.org"})" : usuario_};
    });
    backend_.on("POST", "/auth/qr/generate",
                ScriptedReply{.body = R"({"success":true,"sessionId":"s1","pollSecret":"ps-1","qrData":"narvo://qr?s=1","codigo":"482913"})"});
    backend_.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
    backend_.on("POST", "/auth/logout", ScriptedReply{.body = "{}"});
  }
  ScriptedReply entrou(const string& id, const string& email, bool pendente) {
    string token = core::test::makeJwt(R"({"id":")" + id + R"(","exp":1893456000})");
    usuario_ = R"({"id":")" + id + R"(","email":")" + email + R"(","email_confirmacao_pendente":)" +
               (pendente ? "true" : "false") + "}";
    return ScriptedReply{.body = R"({"token":")" + token + R"(","refreshToken":"r-1","user":)" + usuario_ + "}"};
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
  bool janelaAberta() {
    return narvo::test::commandOutput({"xwininfo", "-name", "Narvo Player"}).find("IsViewable") != string::npos;
  }
  void captura(const string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    fs::create_directories(pasta);
    narvo::test::saveScreenScreenshot(fs::path(pasta) / ("programa_" + nome + ".png"));
  }
  std::size_t pedidos(const string& caminho) {
    std::size_t n = 0;
    for (const auto& r : backend_.requests()) n += r.path == caminho;
    return n;
  }
  // Types into the focused control of the program's window.
  void digitar(const string& texto) {
    xdotool("type --delay 30 '" + texto + "'");
    pausa(200ms);
  }
  void tecla(const string& nome) {
    xdotool("key --clearmodifiers " + nome);
    pausa(300ms);
  }

  narvo::test::TempDir data_;
  fs::path vault_;
  narvo::test::LoopbackServer backend_;
  string usuario_;
};

TEST_F(ProgramaDeEntrada, ANewUserSignsInThroughTheScreen) {
  auto app = iniciar();
  ASSERT_TRUE(esperar([&] { return janelaAberta(); })) << app->stderrText();
  captura("inicio");
  // The sign-in screen asks the backend for a QR session once it is shown (the window is wider
  // than the breakpoint).
  ASSERT_TRUE(esperar([&] { return pedidos("/auth/qr/generate") > 0; })) << app->stderrText();
  pausa(800ms);
  captura("entrada_1360");
  xdotool("search --name 'Narvo Player' windowactivate --sync");
  pausa(300ms);

  // Empty Submit, then spaces and capitals in the e-mail, Enter to the password and a refusal.
  tecla("Return");
  tecla("Return");
  captura("enviada_vazia");
  digitar(" Bloqueada@Example.ORG");
  tecla("Return");
  digitar("qualquer1");
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return pedidos("/auth/login") == 1; }));
  auto corpo = nlohmann::json::parse(backend_.requests().back().body);
  EXPECT_EQ(corpo["email"], "bloqueada@example.org");
  pausa(600ms);
  captura("conta_bloqueada");

  // Narrow: the QR panel goes.
  narvo::test::commandOutput({"wmctrl", "-r", "Narvo Player", "-e", "0,40,40,980,620"});
  pausa(800ms);
  captura("entrada_980x620");

  // Zoom 1.5 through the window keys (1.0, 1.1, 1.25, 1.5), wide again.
  narvo::test::commandOutput({"wmctrl", "-r", "Narvo Player", "-e", "0,0,0,1920,1040"});
  pausa(500ms);
  for (int i = 0; i < 3; ++i) tecla("ctrl+plus");
  pausa(800ms);
  captura("zoom_1_5_1920");
  for (int i = 0; i < 3; ++i) tecla("ctrl+minus");
  pausa(500ms);

  app->terminate();
  app->waitFor(10s);
  const std::size_t sessoes = pedidos("/auth/qr/generate");

  // A new start (the window keeps its last bounds): the plain account signs in.
  app = iniciar();
  ASSERT_TRUE(esperar([&] { return janelaAberta(); })) << app->stderrText();
  ASSERT_TRUE(esperar([&] { return pedidos("/auth/qr/generate") > sessoes; })) << app->stderrText();
  pausa(800ms);
  xdotool("search --name 'Narvo Player' windowactivate --sync");
  pausa(300ms);
  digitar("ana@example.org");
  tecla("Return");
  digitar("Secret-pw1");
  tecla("Return");
  // Signed in: the start-up's sign-in step pulls the server accounts from the cloud.
  ASSERT_TRUE(esperar([&] { return pedidos("/auth/login") == 2 && pedidos("/sync/xtream-accounts") > 0; }))
      << app->stderrText();
  pausa(900ms);
  // Without any server account the signed-in view offers to add the first one.
  captura("primeira_lista");
  app->terminate();
  app->waitFor(10s);
  EXPECT_EQ(app->stderrText().find("Secret-pw1"), string::npos);
}

TEST_F(ProgramaDeEntrada, AStoredSessionReachesTheSignedInView) {
  const string token = core::test::makeJwt(R"({"id":"u-1","exp":1893456000})");
  core::Cofre(vault_).write({{"jwt_token", token},
                             {"refresh_token", "r-1"},
                             {"user_data", R"({"id":"u-1","email":"ana@example.org"})"},
                             {"dono_dos_dados_locais", "u-1"}});
  auto app = iniciar();
  ASSERT_TRUE(esperar([&] { return janelaAberta(); })) << app->stderrText();
  ASSERT_TRUE(esperar([&] { return pedidos("/auth/me") > 0; })) << app->stderrText();
  pausa(1200ms);
  captura("sessao_guardada");
  for (const auto& r : backend_.requests())
    if (r.path == "/auth/me") EXPECT_EQ(r.header("auth-token"), token) << "the stored session is used";
  EXPECT_EQ(pedidos("/auth/qr/generate"), 0u) << "no sign-in screen was shown";
  EXPECT_EQ(pedidos("/auth/login"), 0u);
  app->terminate();
  app->waitFor(10s);
}

}  // namespace
}  // namespace narvo::account
