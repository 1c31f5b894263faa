// The full-screen live view over the real window service (window-manager plug-in, openbox on a
// 1920 x 1080 Xvfb display), the fixture catalogue's providers and libmpv playing a generated
// MPEG-TS from a loopback host; real keys, clicks and the wheel through xdotool.
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <fstream>
#include <thread>

#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "plugins/window_manager/window_manager_plugin.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/tela_ao_vivo_cheia_test_access.hpp"
#include "tests/support/test_media.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using catalogue::ContentItem;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;
using Acesso = test::TelaAoVivoCheiaTestAccess;

// Puts the view in a real GTK window with the window-manager and video plug-ins, the example
// catalogue and a loopback stream. Tests open it with abrir(), send input with tecla() and
// apontar(), then wait on the main loop for the outcome.
class TelaAoVivoCheiaTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    ui_kit::instalarTemaDoKit();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK sets window_ to null if the window is destroyed by anyone else, so TearDown does not
    // destroy it twice.
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_window_set_default_size(GTK_WINDOW(window_), 1280, 720);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    // Realizing creates the GdkWindow before the plug-ins are registered and well before the
    // window is shown.
    gtk_widget_realize(window_);
    plugins::registerWindowManagerPlugin(*view_.registrarForPlugin(plugins::kWindowManagerPluginName));
    plugins::registerVideoOutputPlugin(*view_.registrarForPlugin(plugins::kVideoOutputPluginName));
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
    shell::WindowEnvironment ambiente;
    auto* p = catalogo_->prefs.get();
    // Hands out a raw pointer that catalogo_ owns, so it is valid only until TearDown resets the
    // catalogue.
    ambiente.openPreferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p); };
    janela_ = std::make_shared<shell::JanelaDesktop>(std::move(ambiente));
    preferencias_ = shell::PreferenciasDesktop::carregar(*catalogo_->prefs);
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(janela_);
    raiz.install(preferencias_);
    nav_ = Gtk::manage(new ui_kit::DesktopNavigator(true));
    // A base page lies under the view, so closing the view returns to it and leaves the navigator
    // with a page.
    nav_->push("/", std::make_unique<Gtk::Label>("shell"), ui_kit::PageTransition::none);
    view_.setContent(GTK_WIDGET(nav_->gobj()));
    wait(janela_->iniciar(false));
    gtk_widget_show_all(window_);
    // xdotool's keys go to the focused window, so no test may begin before this one has the focus.
    ASSERT_TRUE(runMainLoopUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window_)); }, 5s));
    // Sets the title that the tests compare with: first to see the channel's name appear, then to
    // see it put back.
    wait(janela_->definirTitulo("Narvo Player"));
    servirCanais();
  }
  // The window goes first and the main loop runs on for a moment, so that pending work can end
  // while the providers still exist. The providers then leave the process-wide root scope, and the
  // catalogue whose preferences they use goes after them.
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
    runMainLoopFor(300ms);
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.remove<shell::PreferenciasDesktop>();
    raiz.remove<shell::JanelaDesktop>();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    AsyncTest::TearDown();
  }

  // A generated 30 s MPEG-TS looped without end for every channel.
  void servirCanais() {
    auto ts = narvo::test::makeTestTs(pasta_.path(), 30);
    ASSERT_TRUE(ts);
    std::ifstream in(*ts, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    canais_.onHandler("GET", "/canal.ts", [this](const narvo::test::RecordedRequest&) {
      narvo::test::ScriptedReply r;
      r.contentType = "video/mp2t";
      // Announces 2^40 bytes, far more than a test can read, so the player does not reach the end
      // of the stream.
      r.generatedLength = std::size_t(1) << 40;
      r.generate = [this](std::size_t offset) -> std::string {
        // Paces the stream at no more than 64 KiB every 20 ms, about 3.2 MB a second.
        std::this_thread::sleep_for(20ms);
        // An offset equal to the file size maps back to 0, which makes the loop. A chunk is cut at
        // the file's end, so it never runs past the buffer.
        const std::size_t at = offset % bytes_.size();
        return bytes_.substr(at, std::min<std::size_t>(64 * 1024, bytes_.size() - at));
      };
      return r;
    });
  }

  // Keeps catalogue order, so index i in the view is the same channel as catalogo_->canal(i).
  std::vector<ContentItem> lista() const {
    std::vector<ContentItem> v;
    for (std::size_t i = 0; i < catalogo_->quantosCanais(); ++i) v.push_back(catalogo_->canal(i));
    return v;
  }
  // Opens the view; `resultado` gets the channel it returns.
  TelaAoVivoCheia& abrir(int indice) {
    OpcoesDaTelaAoVivoCheia o;
    // Every channel gets the same address; zapping is therefore checked by index and returned
    // channel, not by the picture.
    o.enderecoDoCanal = [this](const ContentItem&) -> std::optional<std::string> { return canais_.url("/canal.ts"); };
    fechou_ = false;
    resultado_.reset();
    // The lambda captures nothing and takes what it needs as parameters. The coroutine outlives
    // this call, and parameters are kept in its frame, whereas captures would vanish with the
    // lambda object.
    auto levar = [](TelaAoVivoCheiaTest* t, std::vector<ContentItem> c, int i,
                    OpcoesDaTelaAoVivoCheia o) -> core::Task<void> {
      auto r = co_await abrirTelaAoVivoCheia(std::move(c), i, t->nav_, std::move(o));
      // Stored before fechou_ is set, because the tests wait for that flag and then read the
      // result.
      t->resultado_ = r;
      t->fechou_ = true;
    };
    // Detached because the task finishes only when the view closes; waiting for it here would
    // block the test.
    core::detach(levar(this, lista(), indice, std::move(o)), "abrir");
    EXPECT_TRUE(runMainLoopUntil([&] { return dynamic_cast<TelaAoVivoCheia*>(NavigatorAccess::currentPage(*nav_)); }, 3s));
    auto* tela = dynamic_cast<TelaAoVivoCheia*>(NavigatorAccess::currentPage(*nav_));
    // Keys reach the view only once it has the focus, so a test that typed earlier would lose its
    // first key.
    EXPECT_TRUE(runMainLoopUntil([&] { return tela->has_focus(); }, 3s));
    return *tela;
  }
  // xdotool hands the key to the X server from another process, so the main loop has to run
  // afterwards for GTK to receive it.
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    runMainLoopFor(150ms);
  }
  // Turns a point in the widget into window coordinates and adds the window's place on the screen.
  // With the window at (100, 50), a point at (400, 300) in it becomes (500, 350).
  void apontar(Gtk::Widget& w, int x, int y) {
    int ox = 0, oy = 0, tx = 0, ty = 0;
    gdk_window_get_origin(gtk_widget_get_window(window_), &ox, &oy);
    ASSERT_TRUE(w.translate_coordinates(*Glib::wrap(window_), x, y, tx, ty));
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(ox + tx) + " " + std::to_string(oy + ty)).c_str()), 0);
    runMainLoopFor(80ms);
  }
  // Reads the state GDK holds for the real window, apart from what JanelaDesktop believes; the
  // tests check both to see that they agree.
  bool telaCheiaNoGerenciador() {
    auto* gdk = gtk_widget_get_window(window_);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  }
  // The title is null until one is set, and a std::string cannot be built from null.
  std::string tituloDaJanela() const { return gtk_window_get_title(GTK_WINDOW(window_)) ?: ""; }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  narvo::test::TempDir pasta_;
  std::string bytes_;
  // Declared after bytes_, so the server is destroyed first and its handler cannot read a buffer
  // that is already gone.
  narvo::test::LoopbackServer canais_;
  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
  std::shared_ptr<shell::JanelaDesktop> janela_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  // Managed by GTK and owned by the window's contents, so it goes with the window and is not
  // deleted here.
  ui_kit::DesktopNavigator* nav_ = nullptr;
  bool fechou_ = false;
  std::optional<ContentItem> resultado_;
};

TEST_F(TelaAoVivoCheiaTest, ANormalWindowGoesFullScreenPlaysAndComesBackWithTheChannelOnAir) {
  auto& tela = abrir(1);
  ASSERT_TRUE(runMainLoopUntil([&] { return janela_->telaCheia() && telaCheiaNoGerenciador(); }, 5s));
  // The window was normal before, so this full screen belongs to the view, which is why closing
  // must undo it at the end of the test.
  EXPECT_TRUE(tela.estado().telaCheiaPropria());
  ASSERT_TRUE(runMainLoopUntil([&] { return tituloDaJanela() != "Narvo Player"; }, 3s));
  EXPECT_EQ(tituloDaJanela(), std::string(catalogo_->canal(1).displayName()) + " · Narvo Player");
  // Allows 30 s because a real player has to connect, probe the stream and decode a picture.
  ASSERT_TRUE(runMainLoopUntil([&] { return tela.estado().nivelDoPlayer() == kNivelPronto; }, 30s)) << "the picture";
  // Untouched, the controls and the pointer hide after 3 s.
  ASSERT_TRUE(runMainLoopUntil([&] { return !tela.estado().controlesMostrados(); }, 6s));
  EXPECT_FALSE(Acesso::ocultarTopo(tela).shown());
  // The wheel over the video sets the volume with its message and shows the controls.
  apontar(Acesso::camadaDeCliques(tela), 400, 300);
  const double antes = tela.estado().volume.value();
  ASSERT_EQ(std::system("xdotool click 5"), 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return tela.estado().volume.value() < antes; }, 2s));
  EXPECT_TRUE(tela.estado().controlesMostrados());
  ASSERT_TRUE(tela.estado().mensagem.value());
  EXPECT_EQ(tela.estado().mensagem.value()->texto, porcentagemDoVolume(tela.estado().volume.value()));
  // Page Up held: the pending channel moves, one tune after the last step.
  tecla("Page_Up");
  ASSERT_TRUE(runMainLoopUntil([&] { return tela.estado().indiceAtual() == 2; }, 2s));
  // The panel: L opens it, the wheel over it leaves the volume alone.
  tecla("l");
  // Waits until the panel is fully open, so that the next point lands on it and not on video it
  // has yet to cover.
  ASSERT_TRUE(runMainLoopUntil([&] { return Acesso::aberturaDoPainel(tela) == 1.0; }, 2s));
  apontar(Acesso::painel(tela), 200, 300);
  const double noPainel = tela.estado().volume.value();
  ASSERT_EQ(std::system("xdotool click 5"), 0);
  // Nothing is expected to change, so there is no condition to wait for; the loop runs a fixed
  // time to give a wrong volume change the chance to happen.
  runMainLoopFor(200ms);
  EXPECT_DOUBLE_EQ(tela.estado().volume.value(), noPainel);
  apontar(Acesso::camadaDeCliques(tela), 300, 300);
  // Escape: the panel, then the typed digits, then the view.
  tecla("Escape");
  EXPECT_FALSE(tela.estado().listaAberta());
  tecla("2");
  EXPECT_EQ(tela.estado().numeroDigitado(), "2");
  EXPECT_TRUE(Acesso::caixaDoNumero(tela).get_visible());
  tecla("Escape");
  EXPECT_TRUE(tela.estado().numeroDigitado().empty());
  EXPECT_FALSE(fechou_);
  // Taken while the video widget still exists. After the view closes, tela and its widgets may not
  // be touched, but the token can still be asked whether the widget is alive.
  const core::LifetimeToken video = ui_kit::widgetLifetime(Acesso::video(tela));
  tecla("Escape");
  ASSERT_TRUE(runMainLoopUntil([&] { return fechou_; }, 3s));
  ASSERT_TRUE(resultado_);
  // The view was opened on channel 1 and zapped to 2, so the channel on air at closing is
  // returned, not the one it began with.
  EXPECT_EQ(*resultado_, catalogo_->canal(2));
  EXPECT_TRUE(runMainLoopUntil([&] { return !video; }, 5s)) << "the picture and its player go with the view";
  ASSERT_TRUE(runMainLoopUntil([&] { return !janela_->telaCheia() && !telaCheiaNoGerenciador(); }, 5s))
      << "the view's own full screen is left";
  ASSERT_TRUE(runMainLoopUntil([&] { return tituloDaJanela() == "Narvo Player"; }, 3s));
}

// Starts from a window that is already full screen, then goes through the mini-player and the
// context menu. Each Escape must close the topmost thing only: mini-player, then menu, then view.
TEST_F(TelaAoVivoCheiaTest, AFullScreenWindowStaysFullScreenAndTheMiniPlayerComesBack) {
  wait(janela_->definirTelaCheia(true));
  ASSERT_TRUE(runMainLoopUntil([&] { return telaCheiaNoGerenciador(); }, 5s));
  auto& tela = abrir(0);
  runMainLoopFor(300ms);
  // The window was full screen before the view opened, so the view does not claim that state as
  // its own.
  EXPECT_FALSE(tela.estado().telaCheiaPropria());
  // Ctrl+3 is not a channel digit; F11 toggles the window.
  tecla("ctrl+3");
  EXPECT_TRUE(tela.estado().numeroDigitado().empty());
  tecla("F11");
  ASSERT_TRUE(runMainLoopUntil([&] { return !janela_->telaCheia() && !telaCheiaNoGerenciador(); }, 5s));
  tecla("f");
  ASSERT_TRUE(runMainLoopUntil([&] { return janela_->telaCheia() && telaCheiaNoGerenciador(); }, 5s));
  runMainLoopFor(600ms);  // the window manager's reports settle
  // The mini-player: no bars, only the restore button; its click brings the view back.
  tela.estado().abrirMiniPlayer();
  ASSERT_TRUE(runMainLoopUntil([&] { return janela_->miniPlayer(); }, 5s));
  // The mini-player and full screen exclude each other, so entering the first has to leave the
  // second.
  EXPECT_FALSE(janela_->telaCheia());
  runMainLoopFor(400ms);
  EXPECT_TRUE(Acesso::botaoRestaurar(tela).get_mapped());
  EXPECT_FALSE(tela.estado().barrasVisiveis());
  tecla("Escape");  // leaves the mini-player only
  ASSERT_TRUE(runMainLoopUntil([&] { return !janela_->miniPlayer(); }, 5s));
  EXPECT_FALSE(fechou_);
  // A right click opens the view's menu (a modal route over it).
  runMainLoopFor(300ms);
  apontar(Acesso::camadaDeCliques(tela), 300, 300);
  ASSERT_EQ(std::system("xdotool click 3"), 0);
  // Counts the navigator's open modal routes: one while the menu is up, none once its Escape has
  // closed it.
  ASSERT_TRUE(runMainLoopUntil([&] { return nav_->modalCount() == 1; }, 3s));
  runMainLoopFor(500ms);  // the menu takes the focus once it has faded in
  tecla("Escape");
  ASSERT_TRUE(runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 3s));
  EXPECT_FALSE(fechou_) << "the menu's Escape is the menu's";
  // The keys are the view's again, with nothing clicked in between.
  tecla("m");
  // Muting by key proves that the focus went back to the view after the menu closed; the second
  // press restores the sound.
  ASSERT_TRUE(runMainLoopUntil([&] { return tela.estado().mudo(); }, 3s));
  tecla("m");
  ASSERT_TRUE(runMainLoopUntil([&] { return !tela.estado().mudo(); }, 3s));
  tecla("Escape");
  ASSERT_TRUE(runMainLoopUntil([&] { return fechou_; }, 3s));
  EXPECT_EQ(*resultado_, catalogo_->canal(0));
  // Leaves time for a late window change before checking that closing did not bring full screen
  // back.
  runMainLoopFor(500ms);
  EXPECT_FALSE(janela_->telaCheia()) << "it was left for the mini-player, so closing keeps the normal window";
}

}  // namespace
}  // namespace narvo::browse
