// The real program under openbox: the window it opens, its bounds across a close and a restart,
// and "--minimizado".
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Janela {
  int x = 0, y = 0, largura = 0, altura = 0;
  bool visivel = false;
};

// Expects the form "name:" followed by blanks and a whole number, so "Width: 1360" gives 1360 and
// negative coordinates keep their sign. Without a match the result is -1. The name goes into the
// pattern as it is, so it must not contain regular-expression characters that need escaping.
int campo(const std::string& texto, const char* nome) {
  std::smatch m;
  if (!std::regex_search(texto, m, std::regex(std::string(nome) + ":\\s+(-?\\d+)"))) return -1;
  return std::stoi(m[1]);
}

// The client area as the X server has it.
std::optional<Janela> acharJanela() {
  // The window is looked up by its title. An unmapped window is found too, with visivel false, and
  // the "--minimizado" test relies on that difference. Output without a width means that no such
  // window exists.
  auto texto = commandOutput({"xwininfo", "-name", "Narvo Player"});
  if (texto.find("Width:") == std::string::npos) return std::nullopt;
  return Janela{campo(texto, "Absolute upper-left X"), campo(texto, "Absolute upper-left Y"), campo(texto, "Width"),
                campo(texto, "Height"), texto.find("Map State: IsViewable") != std::string::npos};
}

// Tests the condition before the time limit, so it runs at least once. Sleeping here is harmless
// because the program under test is a separate process.
bool esperar(const std::function<bool()>& pronto, std::chrono::milliseconds limite = 20s) {
  auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class JanelaDoPrograma : public testing::Test {
 protected:
  // NARVO_BUNDLE_DIR must be set, as the program's path is built from it and put in front of the
  // arguments. Two starts within one test share dir_, so the second sees what the first one saved.
  std::unique_ptr<ChildProcess> iniciar(std::vector<std::string> argumentos = {}) {
    argumentos.insert(argumentos.begin(), (fs::path(std::getenv("NARVO_BUNDLE_DIR")) / "narvo").string());
    // A fresh preferences store for each test.
    return std::make_unique<ChildProcess>(argumentos, std::map<std::string, std::string>{
                                                          {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                                                          {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                                                          {"XDG_CACHE_HOME", (dir_.path() / "cache").string()},
                                                      });
  }
  // Returns an empty text while the file does not exist yet, so it can be polled from the moment
  // the program starts.
  std::string preferencias() const {
    fs::path p = dir_.path() / "data/com.narvo.player/preferences.json";
    return fs::exists(p) ? readFile(p) : "";
  }

  TempDir dir_;
};

TEST_F(JanelaDoPrograma, OpensCentredAndARestartRestoresMovedBounds) {
  auto programa = iniciar();
  std::optional<Janela> j;
  ASSERT_TRUE(esperar([&] { return (j = acharJanela()) && j->visivel && j->largura == 1360; }))
      << programa->stderrText();
  EXPECT_EQ(j->altura, 820);
  // Centred on 1920 x 1080; the title bar the window manager adds shifts the client area down.
  EXPECT_NEAR(j->x, (1920 - 1360) / 2, 20);
  EXPECT_NEAR(j->y, (1080 - 820) / 2, 60);

  // The numbers are gravity, x, y, width and height. Gravity 0 leaves the window's own setting in
  // force.
  commandOutput({"wmctrl", "-r", "Narvo Player", "-e", "0,200,150,1400,860"});
  ASSERT_TRUE(esperar([&] { return (j = acharJanela()) && j->largura == 1400 && j->altura == 860; }));
  std::regex larguraSalva(R"("desktop\.janela\.largura": \{\s*"type": "double",\s*"value": 1400)");
  // The save is delayed, so the test waits for the file itself to hold the new width before
  // closing the program.
  ASSERT_TRUE(esperar([&] { return std::regex_search(preferencias(), larguraSalva); })) << preferencias();
  // Keeps the position the X server reports instead of the requested 200,150, because the frame
  // shifts the client area. The restart is compared with this.
  Janela movida = *j;

  commandOutput({"wmctrl", "-c", "Narvo Player"});
  ASSERT_EQ(programa->waitFor(15s), std::optional<int>(0)) << "the close button ends the program";

  programa = iniciar();
  ASSERT_TRUE(esperar([&] { return (j = acharJanela()) && j->visivel && j->largura == 1400; }))
      << programa->stderrText();
  EXPECT_EQ(j->altura, 860);
  EXPECT_EQ(j->x, movida.x);
  EXPECT_EQ(j->y, movida.y);
}

TEST_F(JanelaDoPrograma, MinimizadoKeepsTheWindowUnmappedUntilASecondStart) {
  auto programa = iniciar({"--minimizado"});
  ASSERT_TRUE(esperar([&] { return acharJanela().has_value(); })) << programa->stderrText();
  std::this_thread::sleep_for(3s);  // long enough for the application to have prepared the window
  EXPECT_FALSE(acharJanela()->visivel);
  EXPECT_TRUE(programa->running()) << programa->stderrText();

  // The second process only passes the request on: it ends with 0 while the first one, still
  // running, shows its window.
  auto segundo = iniciar();
  EXPECT_EQ(segundo->waitFor(15s), std::optional<int>(0)) << segundo->stderrText();
  std::optional<Janela> j;
  EXPECT_TRUE(esperar([&] { return (j = acharJanela()) && j->visivel; }));
  EXPECT_EQ(j->largura, 1360) << "the window the application prepared while hidden";
}

}  // namespace
