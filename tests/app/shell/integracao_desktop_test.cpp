/*
 * Checks how the program registers itself with a Linux desktop: the menu entry, its icon and the
 * autostart entry. The first group of tests covers the pure parts, which build and quote entry
 * text and work out folders from the environment. The fixture at the end runs the real file
 * operations inside a temporary home, steered by the APPIMAGE and APPDIR variables. The written
 * files are compared with the output of the text builders, so those must be right first.
 */
#include "app/shell/integracao_desktop.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using namespace narvo::shell;
using narvo::test::readFile;
using narvo::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Sets (or unsets, with nullopt) an environment variable for the test's lifetime.
class Variavel {
 public:
  Variavel(const char* nome, std::optional<std::string> valor) : nome_(nome) {
    // An unset variable is remembered as nullopt, which is different from one set to an empty
    // string, and the destructor restores exactly that state.
    if (const char* v = std::getenv(nome)) antes_ = v;
    definir(valor);
  }
  ~Variavel() { definir(antes_); }
  void definir(const std::optional<std::string>& v) {
    if (v)
      setenv(nome_, v->c_str(), 1);
    else
      unsetenv(nome_);
  }

 private:
  const char* nome_;
  std::optional<std::string> antes_;
};

// desktop-file-validate's verdict; empty when the file is valid.
std::string validar(const std::string& texto, const fs::path& pasta) {
  fs::path arquivo = pasta / "com.narvo.player.desktop";
  writeFile(arquivo, texto);
  // The path reaches the script as $0 instead of being pasted into it, so the shell does not parse
  // its characters. The echo makes a failing exit status visible even when the validator prints
  // nothing.
  std::string saida = narvo::test::commandOutput({"sh", "-c", "desktop-file-validate \"$0\" 2>&1 || echo INVALID", arquivo.string()});
  return saida;
}

// Two layers apply in turn. The Exec quoting puts a backslash before a dollar, backquote, double
// quote or backslash, and the entry file's string rule then doubles every backslash. A dollar thus
// ends with two backslashes before it, and one backslash in the path becomes four. A percent sign
// is doubled because a single one starts a field code.
TEST(IntegracaoDesktop, ExecQuotingEscapesReservedCharactersTwice) {
  struct Caso {
    const char* caminho;
    const char* esperado;
  } casos[] = {
      {"/opt/Narvo.AppImage", R"("/opt/Narvo.AppImage")"},
      {"/home/ana/My Apps/Narvo.AppImage", R"("/home/ana/My Apps/Narvo.AppImage")"},
      {R"(/a$b`c.AppImage)", R"("/a\\$b\\`c.AppImage")"},
      {R"(/a\b.AppImage)", R"("/a\\\\b.AppImage")"},
      {R"(/a"b.AppImage)", R"("/a\\"b.AppImage")"},
      {"/100%/Narvo.AppImage", R"("/100%%/Narvo.AppImage")"},
  };
  for (const auto& c : casos) EXPECT_EQ(aspasParaExec(c.caminho), c.esperado) << c.caminho;
}

TEST(IntegracaoDesktop, MenuEntryIsByteExactAndValid) {
  narvo::test::TempDir dir;
  auto texto = textoDaEntradaDesktop("/home/ana/My Apps/Narvo.AppImage",
                                     "/home/ana/.local/share/icons/hicolor/256x256/apps/com.narvo.player.png");
  ASSERT_TRUE(texto);
  EXPECT_EQ(*texto,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Narvo Player\n"
            "Comment=Player de listas IPTV\n"
            "Exec=\"/home/ana/My Apps/Narvo.AppImage\" %U\n"
            "TryExec=/home/ana/My Apps/Narvo.AppImage\n"
            "Icon=/home/ana/.local/share/icons/hicolor/256x256/apps/com.narvo.player.png\n"
            "Terminal=false\n"
            "Categories=AudioVideo;Video;Player;\n"
            "StartupWMClass=com.narvo.player\n");
  EXPECT_EQ(validar(*texto, dir.path()), "");

  // Every character that needs escaping at once: still one valid entry.
  auto dificil = textoDaEntradaDesktop(R"(/tmp/a\b "c" $d `e` 100%.AppImage)", R"(/tmp/ic\on.png)");
  ASSERT_TRUE(dificil);
  // In Exec the path's own backslash appears four times and the percent sign twice.
  EXPECT_NE(dificil->find("Exec=\"/tmp/a\\\\\\\\b \\\\\"c\\\\\" \\\\$d \\\\`e\\\\` 100%%.AppImage\" %U\n"), std::string::npos)
      << *dificil;
  // TryExec and Icon hold plain strings, not command lines, so only the backslash is doubled;
  // quotes, dollar, backquote and percent stay as they are.
  EXPECT_NE(dificil->find("TryExec=/tmp/a\\\\b \"c\" $d `e` 100%.AppImage\n"), std::string::npos) << *dificil;
  EXPECT_NE(dificil->find("Icon=/tmp/ic\\\\on.png\n"), std::string::npos) << *dificil;
  EXPECT_EQ(validar(*dificil, dir.path()), "");
}

TEST(IntegracaoDesktop, PathsThatWouldBreakAnEntryAreRefused) {
  // A line break would end the value and let the rest of the path become a key of its own. The
  // other cases are a tab, the DEL character and bytes that are not valid UTF-8. Each is refused
  // whether it comes as the program path or as the icon path.
  for (std::string ruim : {std::string("/tmp/a\nExec=/bin/evil.AppImage"), std::string("/tmp/tab\t.AppImage"),
                           std::string("/tmp/\x7f.AppImage"), std::string("/tmp/\xff\xfe.AppImage")}) {
    EXPECT_FALSE(textoDaEntradaDesktop(ruim, "/tmp/icon.png"));
    EXPECT_FALSE(textoDaEntradaDesktop("/tmp/ok.AppImage", ruim));
    EXPECT_FALSE(entradaDeInicioAutomatico(ruim));
  }
}

TEST(IntegracaoDesktop, AutostartEntryIsByteExactAndValid) {
  narvo::test::TempDir dir;
  auto texto = entradaDeInicioAutomatico("/opt/Narvo $1.AppImage");
  ASSERT_TRUE(texto);
  EXPECT_EQ(*texto,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Narvo Player\n"
            "Exec=\"/opt/Narvo \\\\$1.AppImage\" --minimizado\n"
            "Icon=com.narvo.player\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(validar(*texto, dir.path()), "");
}

TEST(IntegracaoDesktop, FoldersFollowTheXdgRules) {
  narvo::test::TempHome home;
  EXPECT_EQ(pastaDeDadosDoUsuario(), home.dataHome());
  EXPECT_EQ(arquivoDeInicioAutomatico(), home.configHome() / "autostart/com.narvo.player.desktop");
  EXPECT_EQ(destinoDoIcone(), home.dataHome() / "icons/hicolor/256x256/apps/com.narvo.player.png");
  EXPECT_EQ(arquivoDaEntradaDesktop(), home.dataHome() / "applications/com.narvo.player.desktop");
  // The XDG rules say that relative paths are to be ignored, so both folders fall back to their
  // defaults under the home folder. These two objects are declared after the temporary home and
  // are therefore undone before it.
  Variavel config("XDG_CONFIG_HOME", "relative/config");
  Variavel dados("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(pastaDeInicioAutomatico(), home.home() / ".config/autostart");
  EXPECT_EQ(pastaDeDadosDoUsuario(), home.home() / ".local/share");
}

TEST(IntegracaoDesktop, ExecutablePathIsTheAppImageWhenAbsolute) {
  Variavel appImage("APPIMAGE", "/opt/Narvo.AppImage");
  EXPECT_EQ(caminhoDoExecutavel(), "/opt/Narvo.AppImage");
  appImage.definir("Narvo.AppImage");
  // With a relative APPIMAGE the value is ignored, and the path comes from the link to the running
  // binary.
  EXPECT_EQ(caminhoDoExecutavel(), fs::read_symlink("/proc/self/exe"));
}

// Starts each test with a temporary home, an unpacked folder holding an icon, and both AppImage
// variables unset, so nothing leaks in from the environment of the test run. The variables are
// declared after the home and so are restored first.
class IntegracaoAppImageTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    appDir_ = home_.home() / "mnt";
    writeFile(appDir_ / "com.narvo.player.png", "PNG-one");
  }
  // The space in the name makes the tests pass through the quoting of Exec. The file itself is
  // never created, as only its path is used.
  fs::path appImagePath() const { return home_.home() / "Apps/Narvo Player.AppImage"; }
  struct stat estado(const fs::path& p) {
    struct stat s {};
    stat(p.c_str(), &s);
    return s;
  }

  narvo::test::TempHome home_;
  fs::path appDir_;
  Variavel appImage_{"APPIMAGE", std::nullopt};
  Variavel appDirVar_{"APPDIR", std::nullopt};
};

// The attempts change one condition at a time, and the file checks at the end cover all of them
// together.
TEST_F(IntegracaoAppImageTest, OnlyAnAppImageRunIsIntegrated) {
  EXPECT_FALSE(wait(integrarAppImage())) << "no APPIMAGE";
  // From here APPDIR names a folder with an icon, so the next three refusals are due to APPIMAGE
  // alone.
  appDirVar_.definir(appDir_.string());
  appImage_.definir(home_.home().string() + "/Narvo.appimage");
  EXPECT_FALSE(wait(integrarAppImage())) << "the suffix is case-sensitive";
  appImage_.definir("Narvo.AppImage");
  EXPECT_FALSE(wait(integrarAppImage())) << "relative path";
  appImage_.definir(home_.home().string() + "/bad\nname.AppImage");
  EXPECT_FALSE(wait(integrarAppImage())) << "control character";
  // The path is now acceptable, which leaves the removed icon as the only reason to refuse.
  appImage_.definir(appImagePath().string());
  fs::remove(appDir_ / "com.narvo.player.png");
  EXPECT_FALSE(wait(integrarAppImage())) << "no icon inside the AppImage";
  EXPECT_FALSE(fs::exists(home_.dataHome() / "applications")) << "nothing is written";
  EXPECT_FALSE(fs::exists(home_.dataHome() / "icons"));
}

TEST_F(IntegracaoAppImageTest, WritesIconAndEntryOnlyWhenTheyDiffer) {
  appImage_.definir(appImagePath().string());
  appDirVar_.definir(appDir_.string());
  ASSERT_TRUE(wait(integrarAppImage()));
  EXPECT_EQ(readFile(destinoDoIcone()), "PNG-one");
  EXPECT_EQ(readFile(arquivoDaEntradaDesktop()), *textoDaEntradaDesktop(appImagePath(), destinoDoIcone()));
  EXPECT_NE(readFile(arquivoDaEntradaDesktop()).find("Exec=\"" + appImagePath().string() + "\" %U\n"),
            std::string::npos);

  // A file replaced by renaming a new one over it gets another inode number, so equal numbers
  // before and after the second run show that no such replacement took place.
  auto icone = estado(destinoDoIcone()), entrada = estado(arquivoDaEntradaDesktop());
  ASSERT_TRUE(wait(integrarAppImage()));
  EXPECT_EQ(estado(destinoDoIcone()).st_ino, icone.st_ino) << "unchanged icon is left alone";
  EXPECT_EQ(estado(arquivoDaEntradaDesktop()).st_ino, entrada.st_ino) << "unchanged entry is left alone";

  // A new icon of the same size is still a new icon.
  writeFile(appDir_ / "com.narvo.player.png", "PNG-two");
  // The AppImage moved: the entry names the new path.
  fs::path movido = home_.home() / "Narvo.AppImage";
  appImage_.definir(movido.string());
  ASSERT_TRUE(wait(integrarAppImage()));
  EXPECT_EQ(readFile(destinoDoIcone()), "PNG-two");
  EXPECT_NE(readFile(arquivoDaEntradaDesktop()).find("TryExec=" + movido.string() + "\n"), std::string::npos);
  // Nothing with the .novo suffix may stay behind next to either target once the update is done.
  EXPECT_FALSE(fs::exists(destinoDoIcone().string() + ".novo"));
  EXPECT_FALSE(fs::exists(arquivoDaEntradaDesktop().string() + ".novo"));
}

// The result says whether the autostart entry is in the wanted state, not whether something was
// changed.
TEST_F(IntegracaoAppImageTest, LaunchAtLoginAnswersWhetherTheEntryMatchesTheWish) {
  appImage_.definir(appImagePath().string());
  fs::path entrada = arquivoDeInicioAutomatico();
  // No entry exists yet, which is already what was asked for, so the answer is true.
  EXPECT_TRUE(wait(setLaunchAtLogin(false))) << "disabling without an entry";
  ASSERT_TRUE(wait(setLaunchAtLogin(true)));
  EXPECT_EQ(readFile(entrada), *entradaDeInicioAutomatico(appImagePath()));
  // The entry already exists but names the earlier path, so its presence alone must not count as
  // done.
  appImage_.definir(home_.home().string() + "/Other.AppImage");
  ASSERT_TRUE(wait(setLaunchAtLogin(true))) << "enabling again rewrites with the current path";
  EXPECT_NE(readFile(entrada).find("/Other.AppImage\" --minimizado\n"), std::string::npos);
  ASSERT_TRUE(wait(setLaunchAtLogin(false)));
  EXPECT_FALSE(fs::exists(entrada));

  // A removal that fails leaves the entry in place: the answer must not claim success.
  fs::create_directories(entrada / "sub");
  // The entry's path is now a folder with something in it, which a plain removal cannot delete.
  EXPECT_FALSE(wait(setLaunchAtLogin(false)));
  fs::remove_all(entrada);
  // An enable that fails answers false.
  fs::remove_all(pastaDeInicioAutomatico());
  // A regular file takes the place of the autostart folder, so no entry can be created beneath it.
  writeFile(pastaDeInicioAutomatico(), "not a folder");
  EXPECT_FALSE(wait(setLaunchAtLogin(true)));
}

}  // namespace
