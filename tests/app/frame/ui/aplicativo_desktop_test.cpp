// The desktop frame in a real window under openbox: the window keys through real key presses
// (xdotool), the window service over the real window-manager plug-in, the forced-update gate,
// the service scope and the layout direction.
#include "app/frame/ui/aplicativo_desktop.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdlib>

#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/frame/ui/escopo_de_servicos.hpp"
#include "app/frame/ui/portao_de_atualizacao_obrigatoria.hpp"
#include "app/frame/ui/raiz_do_aplicativo.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/text_scale.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "engine/view.hpp"
#include "plugins/window_manager/window_manager_plugin.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/frame/ui/aplicativo_desktop_test_access.hpp"
#include "tests/app/frame/ui/escopo_de_servicos_test_access.hpp"
#include "tests/app/frame/ui/tela_de_atualizacao_obrigatoria_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"

// What the tests read of PortaoDeAtualizacaoObrigatoria: test support, outside the product class.
namespace narvo::frame::test {

// The demanded build comes back as a copy, so a value read before the demand changes stays as it
// was. It is empty when no build is recorded.
struct PortaoDeAtualizacaoObrigatoriaTestAccess {
  // The demanded build the current screen was made for.
  static std::optional<std::int64_t> screenBuild(const PortaoDeAtualizacaoObrigatoria& t) { return t.buildDaTela_; }
};

}  // namespace narvo::frame::test

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using UpdateScreenAccess = narvo::frame::test::TelaDeAtualizacaoObrigatoriaTestAccess;
using UpdateGateAccess = narvo::frame::test::PortaoDeAtualizacaoObrigatoriaTestAccess;
using ServiceScopeAccess = narvo::frame::test::EscopoDeServicosTestAccess;
using AppAccess = narvo::frame::test::AplicativoDesktopTestAccess;

using namespace narvo;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;

namespace {

// Holds a real top-level window with the engine view inside, plus services backed by a preferences
// file in a temporary folder. A test either calls iniciar() to bring the frame up through the root
// in that window, or builds an EscopoDeServicos itself to drive the environment's update callbacks
// or the lifetime of the scope.
class AplicativoTest : public core::test::AsyncTest {
 protected:
  // The order matters: the view is put in the window and the window realized before the plug-in
  // registers, and the window has focus before any test sends a key. A failed assertion here skips
  // the test body, but TearDown still runs.
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    // TearDown dereferences the binding without a null check, so it has to exist from here on.
    core::ensureScaledBinding(core::globalUiZoomProvider());
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1000, 640);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    gtk_widget_realize(window_);
    plugins::registerWindowManagerPlugin(*view_.registrarForPlugin(plugins::kWindowManagerPluginName));
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    // xdotool is given no target window in these tests, so its keys go to whichever window has
    // focus. Without this wait an early key press would miss the frame.
    ASSERT_TRUE(runMainLoopUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window_)); }, 5s));

    // The folder is new for each test, so no zoom or language saved by an earlier test is read
    // back.
    preferencias_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
    servicos_ = std::make_shared<bootstrap::AppServices>();
    // Both objects below read from the same store, which is why a test can check through
    // preferencias_ what a key press saved. The service fields not assigned here stay as
    // AppServices creates them; the scope test relies on one of them being absent.
    servicos_->preferenciasDesktop = shell::PreferenciasDesktop::carregar(*preferencias_);
    servicos_->preferenciasDesktop->aplicarZoomGlobal();
    servicos_->settingsProvider = core::SettingsProvider::loadFromPreferences(*preferencias_);
  }
  void TearDown() override {
    // The demanded build, the zoom and the scale provider are process-wide, so each is put back
    // here; a leftover demand would open the next test on the update screen. The demand is cleared
    // first, while the window still exists.
    core::VersaoExigida::instance().exigida().setValue(std::nullopt);
    // The pointer is still null if SetUp failed before creating the window. Destroying the window
    // takes the view's widget with it, and the short loop run then lets pending work finish.
    if (window_) gtk_widget_destroy(window_);
    runMainLoopFor(50ms);
    core::setGlobalUiZoom(1.0);
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
    AsyncTest::TearDown();
  }

  // The frame as the root shows it once the start-up gave the services.
  frame::AplicativoDesktop& iniciar() {
    // The services arrive as an already completed task, so no real start-up work runs, yet the
    // root still has to turn the main loop to reach the ready state.
    auto& raiz = frame::runRootApp([this] { return core::Task<std::shared_ptr<bootstrap::AppServices>>::fromValue(servicos_); });
    EXPECT_TRUE(runMainLoopUntil([&] { return raiz.estado() == frame::RaizDoAplicativo::Estado::pronto; }));
    auto* escopo = dynamic_cast<frame::EscopoDeServicos*>(raiz.get_visible_child());
    // Expectations are used instead of assertions because a fatal assertion needs a function
    // returning void, and this one returns a reference.
    EXPECT_NE(escopo, nullptr);
    EXPECT_EQ(raiz.get_child_by_name("abertura"), nullptr) << "the start-up screens are gone as a whole";
    runMainLoopFor(100ms);
    return ServiceScopeAccess::app(*escopo);
  }
  // The command blocks the main loop until xdotool exits, so the key events wait in the queue and
  // are handled during the loop run that follows. A failed assertion leaves only this helper, not
  // the calling test.
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    runMainLoopFor(150ms);
  }
  // A page with a line of text over the first page.
  Gtk::Label& paginaComTexto(frame::AplicativoDesktop& app) {
    // The navigator takes ownership of the page and the page owns the label, so the returned
    // reference is good only while the page stays open.
    auto pagina = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* texto = Gtk::manage(new Gtk::Label("Filmes e séries"));
    pagina->pack_start(*texto, Gtk::PACK_SHRINK);
    pagina->show_all();
    // No transition, so sizes measured right after the push are not taken in the middle of an
    // animation.
    AppAccess::navigator(app).push("pagina", std::move(pagina), ui_kit::PageTransition::none);
    runMainLoopFor(150ms);
    return *texto;
  }
  // Reads the state GDK tracks for the real window, independent of what JanelaDesktop believes.
  // The result is false while the window has no GDK window.
  bool telaCheiaNoGerenciador() {
    auto* gdk = gtk_widget_get_window(window_);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  }

  // The bundle folder comes from the environment. Members are destroyed in reverse order, so the
  // fixture lets go of the services and preferences before the temporary folder.
  engine::View view_{engine::Project(std::getenv("NARVO_BUNDLE_DIR"))};
  GtkWidget* window_ = nullptr;
  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> preferencias_;
  std::shared_ptr<bootstrap::AppServices> servicos_;
};

// Walks the zoom steps 1.0, 1.1, 1.25, back to 1.1 and then 1.0 by real keys, and compares font,
// height and logical width with the values measured at the start.
TEST_F(AplicativoTest, ZoomKeysReLayTheOpenScreenAtOnceOnPagesAndInDialogs) {
  auto& app = iniciar();
  auto& prefs = *servicos_->preferenciasDesktop;
  auto& texto = paginaComTexto(app);
  const int antes = texto.get_allocated_height();
  const int fonteAntes = texto.get_style_context()->get_font().get_size();
  const double larguraAntes = AppAccess::metrics(app).width;

  tecla("ctrl+equal");
  ASSERT_TRUE(runMainLoopUntil([&] { return prefs.zoom() == 1.1; })) << prefs.zoom();
  tecla("ctrl+equal");
  ASSERT_TRUE(runMainLoopUntil([&] { return prefs.zoom() == 1.25; })) << "one step per press";
  // Drawn 25 % larger without a restart: the text and the box it is laid out in.
  ASSERT_TRUE(runMainLoopUntil([&] { return texto.get_style_context()->get_font().get_size() > fonteAntes; }));
  // Pango font sizes are whole numbers, so the ratio can miss 1.25 by a rounding step.
  EXPECT_NEAR(double(texto.get_style_context()->get_font().get_size()) / fonteAntes, 1.25, 0.01);
  // The new allocation comes with a later layout pass, after the style already reports the larger
  // font, so it needs its own wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return texto.get_allocated_height() > antes; })) << antes;
  // The frame applies the zoom on its next turn of the loop; a busy machine can lag behind the font.
  ASSERT_TRUE(runMainLoopUntil([&] { return AppAccess::appliedZoom(app) == 1.25; })) << AppAccess::appliedZoom(app);
  // At zoom 1.25 a window 1000 pixels wide leaves 1000 / 1.25 = 800 logical pixels. One pixel of
  // slack covers rounding.
  ASSERT_TRUE(runMainLoopUntil([&] { return std::abs(AppAccess::metrics(app).width - larguraAntes / 1.25) <= 1; }))
      << AppAccess::metrics(app).width << " vs " << larguraAntes / 1.25 << ": 20 % less logical room";
  // The same width worked out from the global zoom and the real window must agree with the frame's
  // own metrics; a difference would mean that the two zooms had drifted apart.
  EXPECT_NEAR(core::logicalWidthFor(gtk_widget_get_allocated_width(window_)), AppAccess::metrics(app).width, 1);

  // A dialog is a route over the pages: the window keys still reach the frame.
  auto conteudo = std::make_unique<Gtk::Box>();
  auto* campo = Gtk::manage(new Gtk::Label("diálogo"));
  conteudo->pack_start(*campo);
  ui_kit::ModalRouteOptions opcoes;
  AppAccess::navigator(app).openModal(std::move(conteudo), opcoes, [](std::any) {});
  runMainLoopFor(250ms);
  // The dialog is still open for this key and the next, and the text measured afterwards belongs
  // to the page beneath it.
  tecla("ctrl+minus");
  ASSERT_TRUE(runMainLoopUntil([&] { return prefs.zoom() == 1.1; })) << prefs.zoom();
  tecla("ctrl+0");
  ASSERT_TRUE(runMainLoopUntil([&] { return prefs.zoom() == 1.0; })) << prefs.zoom();
  // Exact equality: zooming in and out again must leave no rounding residue in the layout.
  ASSERT_TRUE(runMainLoopUntil([&] { return texto.get_allocated_height() == antes; })) << texto.get_allocated_height();
  EXPECT_EQ(texto.get_style_context()->get_font().get_size(), fonteAntes);
  // Reads the store directly, so this checks that the reset reached the preferences and not just
  // the object in memory.
  EXPECT_DOUBLE_EQ(*preferencias_->getDouble(shell::chaves::kZoom), 1.0);
}

TEST_F(AplicativoTest, ThePlatformTextScaleIsFollowedWithoutARestart) {
  auto& app = iniciar();
  auto& texto = paginaComTexto(app);
  auto ajustes = gtk_settings_get_default();
  int dpiAntes = 0;
  // GTK keeps this setting as dots per inch times 1024, so 96 × 1024 stands for a factor of 1.0
  // and 144 × 1024 for 144 / 96 = 1.5.
  g_object_get(ajustes, "gtk-xft-dpi", &dpiAntes, nullptr);
  ASSERT_EQ(dpiAntes, 96 * 1024) << "the test display's resolution";
  ASSERT_DOUBLE_EQ(ui_kit::fatorDeTextoDaPlataforma(), 1.0);
  const int antes = texto.get_allocated_height();

  // The desktop's text at 150 %: every stylesheet is made again with 1.5 × 0.93 for text.
  g_object_set(ajustes, "gtk-xft-dpi", 144 * 1024, nullptr);
  // Checked without turning the loop: the factor must follow the setting at once, while the
  // label's new height may come later.
  EXPECT_DOUBLE_EQ(ui_kit::fatorDeTextoDaPlataforma(), 1.5);
  // 20 × 1.5 × 0.93 = 27.9.
  EXPECT_NEAR(ui_kit::tamanhoDeTexto(20, 1.0), 20 * 1.5 * 0.93, 1e-9);
  // The zoom passed is 1.0, so the whole change comes from the platform's factor: 14 × 1.5 × 0.93
  // = 19.53.
  EXPECT_NE(shell::temaEscuro(1.0).find("#raiz-do-aplicativo label:not(.icone) { font-size: 19.53px; }"), std::string::npos)
      << "14 px text at 1.5 × 0.93";
  // The bound sits a little under 1.5 × 0.93 = 1.395, because heights are whole pixels.
  ASSERT_TRUE(runMainLoopUntil([&] { return texto.get_allocated_height() >= antes * 1.35; }))
      << antes << " -> " << texto.get_allocated_height();

  // The setting belongs to the whole process; left at 150 % it would break the 96 dpi precondition
  // for whatever runs next.
  g_object_set(ajustes, "gtk-xft-dpi", dpiAntes, nullptr);
  EXPECT_DOUBLE_EQ(ui_kit::fatorDeTextoDaPlataforma(), 1.0);
  ASSERT_TRUE(runMainLoopUntil([&] { return texto.get_allocated_height() == antes; })) << texto.get_allocated_height();
}

TEST_F(AplicativoTest, F11TogglesFullScreenThroughTheWindowService) {
  iniciar();
  auto& janela = shell::JanelaDesktop::instance();
  ASSERT_FALSE(janela.telaCheia());
  tecla("F11");
  // The window manager answers the request asynchronously, hence the longer limit. The service's
  // own flag is compared once the real window has changed.
  ASSERT_TRUE(runMainLoopUntil([&] { return telaCheiaNoGerenciador(); }, 5s));
  EXPECT_TRUE(janela.telaCheia());
  tecla("F11");
  ASSERT_TRUE(runMainLoopUntil([&] { return !telaCheiaNoGerenciador(); }, 5s));
  EXPECT_FALSE(janela.telaCheia());
}

TEST_F(AplicativoTest, AFocusedControlThatTakesTheKeyWinsOverTheWindowMap) {
  auto& app = iniciar();
  auto pagina = std::make_unique<Gtk::Box>();
  auto* guloso = Gtk::manage(new Gtk::EventBox());
  guloso->set_can_focus(true);
  int recebidas = 0;
  // Returning true marks the event as handled and stops it from going further; the comma
  // expression counts the press first.
  guloso->signal_key_press_event().connect([&](GdkEventKey*) { return ++recebidas, true; });
  pagina->pack_start(*guloso, Gtk::PACK_EXPAND_WIDGET);
  pagina->show_all();
  AppAccess::navigator(app).push("guloso", std::move(pagina), ui_kit::PageTransition::none);
  runMainLoopFor(100ms);
  guloso->grab_focus();
  tecla("ctrl+equal");
  // At least one, because the Control key of the combination is a key press of its own and reaches
  // the handler too.
  EXPECT_GE(recebidas, 1);
  EXPECT_DOUBLE_EQ(servicos_->preferenciasDesktop->zoom(), 1.0);
}

// Uses a scope outside the fixture's window, since no keys are needed. The gate is checked right
// after each change of the demand with no loop run between, so the swap has to happen
// synchronously.
TEST_F(AplicativoTest, TheForcedUpdateGateSwapsTheContentWhileABuildIsDemanded) {
  frame::AppEnvironment ambiente;
  // Completing this by hand keeps the check in flight for as long as the busy state is being
  // looked at. It is declared before the scope and so outlives it.
  core::Completer<bool> verificacao;
  ambiente.updateCheck = [&] { return verificacao.task(); };
  auto escopo = std::make_unique<frame::EscopoDeServicos>(servicos_, ambiente);
  auto& app = ServiceScopeAccess::app(*escopo);
  auto& exigida = core::VersaoExigida::instance().exigida();
  EXPECT_FALSE(AppAccess::updateGate(app).mostrandoTela());
  EXPECT_EQ(AppAccess::updateGate(app).get_visible_child(), &AppAccess::navigator(app));

  exigida.setValue(120);
  ASSERT_TRUE(AppAccess::updateGate(app).mostrandoTela());
  EXPECT_EQ(UpdateGateAccess::screenBuild(AppAccess::updateGate(app)), 120);
  // The update screen lives in a navigator of the gate's own, so the application's navigator keeps
  // its pages while the screen shows.
  auto* tela = dynamic_cast<frame::TelaDeAtualizacaoObrigatoria*>(NavigatorAccess::currentPage(*AppAccess::updateGate(app).navegadorDaTela()));
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(tela->titulo().get_text(), "This version is no longer supported. Update to keep using Narvo Player.");
  EXPECT_FALSE(UpdateScreenAccess::showsNotice(*tela));

  // The check finds nothing: the notice shows; the button is busy while it runs.
  tela->verificar();
  EXPECT_TRUE(UpdateScreenAccess::busy(*tela));
  tela->verificar();  // a second press while one runs does nothing
  verificacao.complete(false);
  ASSERT_TRUE(runMainLoopUntil([&] { return !UpdateScreenAccess::busy(*tela); }));
  EXPECT_TRUE(UpdateScreenAccess::showsNotice(*tela));
  EXPECT_EQ(UpdateScreenAccess::notice(*tela).get_text(), "Couldn't download the update. Try again.");
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR")) {
    // A temporary window hosts the scope for the picture. The scope is taken out again before this
    // window dies, because the test still uses it afterwards.
    Gtk::Window janela;
    janela.set_default_size(1000, 640);
    janela.add(*escopo);
    janela.show_all();
    runMainLoopFor(300ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela.gobj()), std::filesystem::path(dir) / "forced_update.png");
    janela.remove();
  }

  exigida.setValue(130);  // a higher demand: a fresh screen
  // Fetched again because the higher demand replaces the screen; the earlier pointer is not used
  // past this point. The missing notice shows that nothing carried over from the failed check.
  auto* nova = dynamic_cast<frame::TelaDeAtualizacaoObrigatoria*>(NavigatorAccess::currentPage(*AppAccess::updateGate(app).navegadorDaTela()));
  ASSERT_NE(nova, nullptr);
  EXPECT_FALSE(UpdateScreenAccess::showsNotice(*nova));
  EXPECT_EQ(UpdateGateAccess::screenBuild(AppAccess::updateGate(app)), 130);

  exigida.setValue(std::nullopt);
  EXPECT_FALSE(AppAccess::updateGate(app).mostrandoTela());
  EXPECT_EQ(AppAccess::updateGate(app).get_visible_child(), &AppAccess::navigator(app)) << "the content is back as it was";
  EXPECT_EQ(NavigatorAccess::currentRoute(AppAccess::navigator(app)), "inicio");
}

TEST_F(AplicativoTest, WithoutAnUpdateActionTheButtonIsDisabled) {
  // The demand is set before the scope exists, so the gate must read the current value when it is
  // built and not just react to changes.
  core::VersaoExigida::instance().exigida().setValue(7);
  auto escopo = std::make_unique<frame::EscopoDeServicos>(servicos_);
  auto& app = ServiceScopeAccess::app(*escopo);
  runMainLoopFor(200ms);
  ASSERT_TRUE(AppAccess::updateGate(app).mostrandoTela());
  auto* tela = dynamic_cast<frame::TelaDeAtualizacaoObrigatoria*>(NavigatorAccess::currentPage(*AppAccess::updateGate(app).navegadorDaTela()));
  ASSERT_NE(tela, nullptr);
  EXPECT_FALSE(tela->botao().opcoesDoBotao().onPressed);
  // Calling the method directly goes round the disabled button and must still not enter the busy
  // state.
  tela->verificar();
  EXPECT_FALSE(UpdateScreenAccess::busy(*tela));
}

// Covers the three moments of the prompt: held back while a page is open, shown when that page is
// popped, and not doubled while the dialog is already open.
TEST_F(AplicativoTest, AnUpdateFoundWhilePagesAreOpenIsOfferedOnceTheyArePopped) {
  bool disponivel = false;
  int dialogos = 0;
  // The dialog counts as open until this task completes, which lets the test decide when it
  // closes.
  auto fechar = std::make_shared<core::Completer<void>>();
  frame::AppEnvironment ambiente;
  ambiente.updateAvailable = [&] { return disponivel; };
  ambiente.mostrarDialogoDeAtualizacao = [&] {
    ++dialogos;
    return fechar->task();
  };
  Gtk::Window janela;
  frame::EscopoDeServicos escopo(servicos_, ambiente);
  janela.add(escopo);
  janela.show_all();
  auto& app = ServiceScopeAccess::app(escopo);
  runMainLoopFor(100ms);
  paginaComTexto(app);  // the player, say

  disponivel = true;
  app.aoMudarAtualizacao();  // the update service notifies
  runMainLoopFor(150ms);
  EXPECT_EQ(dialogos, 0) << "not over an open page";

  // No new notification is sent here: the pop alone has to look again at whether an update is
  // available.
  ASSERT_TRUE(AppAccess::navigator(app).back());
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogos == 1; })) << "the pop runs the prompt";
  EXPECT_TRUE(AppAccess::updateDialogOpen(app));
  // A repeated notification with the dialog still open; the count must stay at 1.
  app.aoMudarAtualizacao();
  runMainLoopFor(150ms);
  EXPECT_EQ(dialogos, 1);

  fechar->complete();
  ASSERT_TRUE(runMainLoopUntil([&] { return !AppAccess::updateDialogOpen(app); }));
  janela.remove();
}

TEST_F(AplicativoTest, TheScopeOffersTheServicesForTheRunAndWithdrawsThem) {
  auto& raiz = ui_kit::ProviderScope::root();
  {
    // The inner block sets the scope's lifetime: the services can be found at the root while it
    // lives and are gone once its destructor has run.
    frame::EscopoDeServicos escopo(servicos_);
    EXPECT_EQ(raiz.findOrNull<core::SettingsProvider>(), servicos_->settingsProvider);
    EXPECT_EQ(raiz.findOrNull<shell::PreferenciasDesktop>(), servicos_->preferenciasDesktop);
    // Compared by address, because the window service is a single process-wide instance and the
    // scope must offer that one, not another.
    EXPECT_EQ(raiz.findOrNull<shell::JanelaDesktop>().get(), &shell::JanelaDesktop::instance());
    EXPECT_EQ(raiz.findOrNull<shell::PreferenciasDeReproducao>(), nullptr) << "not produced: not offered";
    ASSERT_EQ(raiz.findOrNull<shell::AcoesDesktop>(), escopo.acoes());
    EXPECT_EQ(&ServiceScopeAccess::app(escopo).acoes(), escopo.acoes().get()) << "the frame gets the same actions";
  }
  EXPECT_EQ(raiz.findOrNull<shell::AcoesDesktop>(), nullptr);
  EXPECT_EQ(raiz.findOrNull<shell::PreferenciasDesktop>(), nullptr);
  EXPECT_EQ(raiz.findOrNull<shell::JanelaDesktop>(), nullptr);
}

// Arabic and Urdu are written right to left, yet both GTK's default direction and a newly made
// widget must stay left to right. The later changes go through the settings provider with the
// frame running, so the locale has to follow without a restart.
TEST_F(AplicativoTest, ArabicTextsKeepTheLeftToRightLayout) {
  servicos_->settingsProvider->setLanguageCode("ar");
  auto& app = iniciar();
  EXPECT_EQ(AppAccess::localization(app).locale().name(), "ar");
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
  Gtk::Label novo("x");
  EXPECT_EQ(novo.get_direction(), Gtk::TEXT_DIR_LTR);
  servicos_->settingsProvider->setLanguageCode("ur");
  runMainLoopFor(50ms);
  EXPECT_EQ(AppAccess::localization(app).locale().name(), "ur");
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
  // The region must survive: the locale's name is expected to be pt_PT, not plain pt.
  servicos_->settingsProvider->setLanguageCode("pt_PT");
  runMainLoopFor(50ms);
  EXPECT_EQ(AppAccess::localization(app).locale().name(), "pt_PT");
}

TEST_F(AplicativoTest, TheTitleBarRowTakesNoRoomOnLinux) {
  auto& app = iniciar();
  EXPECT_FALSE(AppAccess::titleBar(app).get_visible());
  EXPECT_EQ(AppAccess::titleBar(app).titulo(), "Narvo Player");
  // Equal heights show that the hidden row leaves no gap above the content. The title is still set
  // although the bar is not visible.
  EXPECT_EQ(AppAccess::updateGate(app).get_allocated_height(), app.get_allocated_height());
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(window_, std::filesystem::path(dir) / "frame.png");
}

}  // namespace
