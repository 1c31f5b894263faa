#include "app/frame/ui/raiz_do_aplicativo.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtkmm/cssprovider.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/core/async/completer.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/errors/exception.hpp"
#include "app/frame/ui/tela_de_abertura.hpp"
#include "app/frame/ui/tela_de_erro_de_inicio.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/logo_circular.hpp"
#include "engine/view.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/shell/janela_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"
#include "tests/support/screenshot.hpp"

// What the tests read of LogoCircular: test support, outside the product class.
namespace narvo::ui_kit::test {

struct LogoCircularTestAccess {
  static bool hasImage(const LogoCircular& t) { return static_cast<bool>(t.imagem_); }
};

}  // namespace narvo::ui_kit::test

// What the tests read of TelaDeErroDeInicio: test support, outside the product class.
namespace narvo::frame::test {

struct TelaDeErroDeInicioTestAccess {
  static const Gtk::Label& titleLabel(const TelaDeErroDeInicio& t) { return t.titulo_; }
  static const Gtk::Label& textLabel(const TelaDeErroDeInicio& t) { return t.texto_; }
};

// What the tests read of TelaDeAbertura: test support, outside the product class.
struct TelaDeAberturaTestAccess {
  static MolduraDaMarca& frame(TelaDeAbertura& t) { return t.moldura_; }
  static double fade(const TelaDeAbertura& t) { return t.opacidade_; }
};

// What the tests read of RaizDoAplicativo: test support, outside the product class.
struct RaizDoAplicativoTestAccess {
  // The displayed error text (masked), once the start-up failed.
  static const std::string& errorText(const RaizDoAplicativo& t) { return t.textoDoErro_; }
};

}  // namespace narvo::frame::test

using WindowAccess = narvo::shell::test::JanelaDesktopTestAccess;
using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using CircularLogoAccess = narvo::ui_kit::test::LogoCircularTestAccess;
using StartupErrorAccess = narvo::frame::test::TelaDeErroDeInicioTestAccess;
using SplashAccess = narvo::frame::test::TelaDeAberturaTestAccess;
using AppRootAccess = narvo::frame::test::RaizDoAplicativoTestAccess;

using namespace narvo;
using namespace std::chrono_literals;

namespace {

class RaizTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    Gtk::Main::init_gtkmm_internals();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1000, 640);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    gtk_widget_destroy(window_);
    AsyncTest::TearDown();
  }

  frame::RaizDoAplicativo& start() {
    return frame::runRootApp([this] { return bootstrap_.task(); });
  }
  std::string visible(frame::RaizDoAplicativo& raiz) { return raiz.get_visible_child_name(); }

  engine::View view_{engine::Project(std::getenv("NARVO_BUNDLE_DIR"))};
  GtkWidget* window_ = nullptr;
  core::Completer<std::shared_ptr<bootstrap::AppServices>> bootstrap_;
};

// The device's language for one test, restored afterwards. LANGUAGE is cleared too: the frame
// of an earlier test rewrote it for the toolkit.
class IdiomaDoAparelho {
 public:
  explicit IdiomaDoAparelho(const char* locale) {
    for (int i = 0; i < 2; ++i)
      if (const char* v = g_getenv(kNomes[i])) antes_[i] = v;
    g_setenv("LC_ALL", locale, TRUE);
    g_unsetenv("LANGUAGE");
  }
  ~IdiomaDoAparelho() {
    for (int i = 0; i < 2; ++i) {
      if (antes_[i]) g_setenv(kNomes[i], antes_[i]->c_str(), TRUE);
      else g_unsetenv(kNomes[i]);
    }
  }

 private:
  static constexpr const char* kNomes[2] = {"LC_ALL", "LANGUAGE"};
  std::optional<std::string> antes_[2];
};

TEST_F(RaizTest, ShowsTheSplashUntilTheServicesAreUpThenTheApplication) {
  int runs = 0;
  auto& raiz = frame::runRootApp([&] {
    ++runs;
    return bootstrap_.task();
  });
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(visible(raiz), "abertura");
  EXPECT_EQ(raiz.estado(), frame::RaizDoAplicativo::Estado::abrindo);

  bootstrap_.complete(std::make_shared<bootstrap::AppServices>());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::pronto; }));
  EXPECT_EQ(visible(raiz), "aplicativo");
  EXPECT_EQ(runs, 1);
}

TEST_F(RaizTest, AFailedStartShowsTheMaskedErrorCentredAndNoWiderThanTheLimit) {
  auto& raiz = start();
  std::string longError = "Falha ao abrir http://joao:segredo@iptv.example:8080/live/joao/segredo/42.ts ";
  for (int i = 0; i < 20; ++i) longError += "detalhe técnico muito longo ";
  IdiomaDoAparelho idioma("pt_BR.UTF-8");
  bootstrap_.fail(std::make_exception_ptr(std::runtime_error(longError)));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::falhou; }));
  narvo::test::runMainLoopFor(200ms);

  EXPECT_EQ(visible(raiz), "erro");
  EXPECT_EQ(AppRootAccess::errorText(raiz).find("segredo"), std::string::npos) << AppRootAccess::errorText(raiz);
  EXPECT_NE(AppRootAccess::errorText(raiz).find("/live/***/***/42.ts"), std::string::npos) << AppRootAccess::errorText(raiz);

  auto* tela = dynamic_cast<frame::TelaDeErroDeInicio*>(raiz.get_visible_child());
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(StartupErrorAccess::titleLabel(*tela).get_text(), "Falha ao iniciar o app") << "the device's language";
  EXPECT_EQ(StartupErrorAccess::textLabel(*tela).get_text(), AppRootAccess::errorText(raiz));
  EXPECT_TRUE(StartupErrorAccess::textLabel(*tela).get_selectable());
  EXPECT_LE(StartupErrorAccess::textLabel(*tela).get_allocated_width(), frame::kLarguraMaximaDoErro);
  EXPECT_GT(StartupErrorAccess::textLabel(*tela).get_allocated_width(), 300) << "long text should use the width it may";
  auto centre = tela->get_allocation().get_x() + tela->get_allocated_width() / 2;
  EXPECT_NEAR(centre, raiz.get_allocated_width() / 2, 2);

  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(window_, std::filesystem::path(dir) / "start_error.png");
}

TEST_F(RaizTest, AZoomChangeRelaysTheScreenAtOnce) {
  static double zoom = 1.0;
  core::ensureScaledBinding([](core::LogicalSize) { return zoom; });
  auto& raiz = start();
  bootstrap_.fail(std::make_exception_ptr(std::runtime_error("x")));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::falhou; }));
  narvo::test::runMainLoopFor(200ms);
  auto* tela = dynamic_cast<frame::TelaDeErroDeInicio*>(raiz.get_visible_child());
  ASSERT_NE(tela, nullptr);
  int before = StartupErrorAccess::titleLabel(*tela).get_allocated_height();

  zoom = 1.5;
  core::ScaledAppBinding::instanceOrNull()->setScaleProvider([](core::LogicalSize) { return zoom; });
  narvo::test::runMainLoopFor(300ms);
  int after = StartupErrorAccess::titleLabel(*tela).get_allocated_height();
  EXPECT_GT(after, before * 1.3) << before << " -> " << after;
}

TEST_F(RaizTest, AStartWithoutServicesIsAnErrorToo) {
  auto& raiz = start();
  IdiomaDoAparelho idioma("xx_YY.UTF-8");  // no set for it: English, as the resolution says
  bootstrap_.complete(nullptr);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::falhou; }));
  auto* tela = dynamic_cast<frame::TelaDeErroDeInicio*>(raiz.get_visible_child());
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(StartupErrorAccess::titleLabel(*tela).get_text(), "Failed to start the app");
}

TEST_F(RaizTest, TheErrorTitleComesFromTheInstalledMessageSet) {
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR")));
  auto& raiz = start();
  bootstrap_.complete(nullptr);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::falhou; }));
  l10n::setCurrentLocalizations(nullptr);
  auto* tela = dynamic_cast<frame::TelaDeErroDeInicio*>(raiz.get_visible_child());
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(StartupErrorAccess::titleLabel(*tela).get_text(), "Falha ao iniciar o app");
}

// The splash fades in, and at every zoom the start-up screens are laid out in 1/zoom of the
// window and drawn zoom times as large.
TEST_F(RaizTest, TheStartUpScreensFollowTheZoom) {
  static double zoom = 1.0;
  core::ensureScaledBinding([](core::LogicalSize) { return zoom; });
  for (double z : {1.0, 1.5, 2.0}) {
    zoom = z;
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider([](core::LogicalSize) { return zoom; });
    core::Completer<std::shared_ptr<bootstrap::AppServices>> bootstrap;
    auto& raiz = frame::runRootApp([&] { return bootstrap.task(); });
    auto* abertura = dynamic_cast<frame::TelaDeAbertura*>(raiz.get_visible_child());
    ASSERT_NE(abertura, nullptr);
    narvo::test::runMainLoopFor(100ms);
    double cedo = SplashAccess::fade(*abertura);
    EXPECT_LT(cedo, 1.0) << "the splash fades in";
    // The fade ends on a frame tick, which comes late on a busy machine.
    EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return SplashAccess::fade(*abertura) == 1.0; }));

    auto& logo = SplashAccess::frame(*abertura).bloco().logo();
    EXPECT_TRUE(CircularLogoAccess::hasImage(logo)) << "the bundle's logo.png";
    EXPECT_NEAR(logo.get_allocated_width(), 112 * z, 1);
    // The content area is 112 px high and sits 30 px under the brand (its margin is allocated).
    EXPECT_NEAR(SplashAccess::frame(*abertura).area().get_allocated_height(), (112 + 30) * z, 1);
    char nome[64];
    std::snprintf(nome, sizeof nome, "zoom_%.1f", z);
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(window_, std::filesystem::path(dir) / (std::string("splash_") + nome + ".png"));

    bootstrap.fail(std::make_exception_ptr(core::Exception("Os dados locais demoraram demais para abrir")));
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::falhou; }));
    narvo::test::runMainLoopFor(200ms);
    auto* tela = dynamic_cast<frame::TelaDeErroDeInicio*>(raiz.get_visible_child());
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(std::string(StartupErrorAccess::textLabel(*tela).get_text()), "Exception: Os dados locais demoraram demais para abrir");
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(window_, std::filesystem::path(dir) / (std::string("start_error_") + nome + ".png"));
  }
  zoom = 1.0;
  core::ScaledAppBinding::instanceOrNull()->setScaleProvider([](core::LogicalSize) { return zoom; });
  narvo::test::runMainLoopFor(100ms);
  bootstrap_.complete(nullptr);  // unused here
}

TEST(TemaEscuro, IsOneThemeWithTheKitAndEqualForEqualZooms) {
  const std::string tema = shell::temaEscuro(1.25);
  EXPECT_EQ(tema, shell::temaEscuro(1.25));
  EXPECT_NE(tema.find(shell::cssDoTemaBase(1.25)), std::string::npos);
  EXPECT_NE(tema.find(".nv-menu"), std::string::npos) << "the kit's rules are part of it";
  EXPECT_NE(tema.find("\"RobotoWeb\", \"Segoe UI Variable\""), std::string::npos);
  // Text is drawn at 93 % of the platform scale: NARVO at 30 px, zoom 2 → 55.8 px.
  EXPECT_NE(shell::temaEscuro(2.0).find("font-size: 55.80px"), std::string::npos) << "NARVO at 30 px times 0.93 times 2";
  auto provedor = Gtk::CssProvider::create();
  EXPECT_NO_THROW(provedor->load_from_data(shell::temaEscuro(1.5)));
}

TEST_F(RaizTest, TheApplicationIsTheWindowsCloseGuardWhileItExists) {
  auto& janela = shell::JanelaDesktop::instance();
  janela.definirGuardaDeFechamento({});
  auto& raiz = start();
  EXPECT_FALSE(WindowAccess::closeGuard(janela)) << "the splash does not guard";
  bootstrap_.complete(std::make_shared<bootstrap::AppServices>());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::pronto; }));
  ASSERT_TRUE(WindowAccess::closeGuard(janela));
  EXPECT_TRUE(wait(WindowAccess::closeGuard(janela)())) << "no downloads: closes at once";
  gtk_widget_destroy(window_);
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // for TearDown
  EXPECT_FALSE(WindowAccess::closeGuard(janela)) << "withdrawn with the application";
}

TEST_F(RaizTest, ToastsNeverShowCredentials) {
  auto& raiz = start();
  bootstrap_.complete(std::make_shared<bootstrap::AppServices>());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::pronto; }));
  ASSERT_NE(ui_kit::chaveDoMensageiroGlobal().current, nullptr);
  ui_kit::mostrarAviso("Falha: http://iptv.example:8080/live/joao/segredo/7.ts", {.error = true});
  narvo::test::runMainLoopFor(100ms);
  const std::string visivel = MessengerAccess::shownMessage(*ui_kit::chaveDoMensageiroGlobal().current);
  EXPECT_EQ(visivel.find("segredo"), std::string::npos) << visivel;
  EXPECT_NE(visivel.find("/live/***/***/7.ts"), std::string::npos) << visivel;
}

TEST(RunRootApp, WithoutAnImplicitViewIsAStateError) {
  ASSERT_EQ(engine::implicitView(), nullptr);
  EXPECT_THROW(frame::runRootApp([] { return core::Task<std::shared_ptr<bootstrap::AppServices>>::fromValue(nullptr); }),
               std::logic_error);
}

}  // namespace
