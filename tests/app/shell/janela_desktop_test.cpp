// The window service over the real window-manager and screen-information plug-ins, on a
// 1920 x 1080 Xvfb display managed by openbox.
#include "app/shell/janela_desktop.hpp"

#include <gtest/gtest.h>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "engine/view.hpp"
#include "plugins/screen_info/screen_info_plugin.hpp"
#include "plugins/window_manager/window_manager_plugin.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/shell/janela_desktop_test_access.hpp"

// After gtest: X11's macros (None, Bool) clash with its templates.
#include <gdk/gdkx.h>

using WindowAccess = narvo::shell::test::JanelaDesktopTestAccess;
#undef None
#undef Bool

using namespace narvo;
using namespace narvo::shell;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;

namespace {

// The tolerance is inclusive on both sides. With the default of 40, an expected left edge of 280
// accepts 240 to 320, which leaves room for a window frame.
bool perto(double a, double b, double folga = 40) { return std::abs(a - b) <= folga; }

class JanelaDesktopTest : public core::test::AsyncTest {
 protected:
  // Leaves the window realized but unmapped, so that a later mapped() of true can only mean that
  // something showed it. The service under test is not built here, because each test picks its own
  // clock, lifecycle notifier and store.
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK clears window_ when the window goes away. TearDown, mapped() and the close-button test
    // all rely on reading null here instead of a dangling pointer.
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    // Differs from the 1360 x 820 that the tests expect as the default, so seeing that size proves
    // the service applied it.
    gtk_window_set_default_size(GTK_WINDOW(window_), 1280, 720);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    gtk_widget_realize(window_);
    plugins::registerWindowManagerPlugin(*view_.registrarForPlugin(plugins::kWindowManagerPluginName));
    plugins::registerScreenInfoPlugin(*view_.registrarForPlugin(plugins::kScreenInfoPluginName));
    preferencias_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
  }
  // The service goes first, while the window and the plug-ins it talks to still exist. The window
  // is destroyed only if the test has not already closed it, which the weak pointer tells.
  void TearDown() override {
    janela_.reset();
    if (window_) gtk_widget_destroy(window_);
    AsyncTest::TearDown();
  }

  // Replaces the service held by the fixture, so a reference from an earlier call dies with the
  // next one. Both arguments are optional, and a test that passes a FakeClock decides itself when
  // delayed saves become due.
  JanelaDesktop& janela(core::Clock* relogio = nullptr, core::AppLifecycleNotifier* cicloDeVida = nullptr) {
    WindowEnvironment ambiente;
    ambiente.clock = relogio;
    ambiente.lifecycle = cicloDeVida;
    auto* p = preferencias_.get();
    // Answers with a task that is already complete and holds a raw pointer. Ownership stays with
    // the fixture, whose store outlives the service because TearDown resets janela_ first.
    ambiente.openPreferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p); };
    janela_ = std::make_unique<JanelaDesktop>(std::move(ambiente));
    return *janela_;
  }
  // Writes straight to the store, past the service. To influence the opening position it has to
  // run before iniciar().
  void salvarLimites(double x, double y, double largura, double altura) {
    preferencias_->setDouble(kChaveJanelaX, x);
    preferencias_->setDouble(kChaveJanelaY, y);
    preferencias_->setDouble(kChaveJanelaLargura, largura);
    preferencias_->setDouble(kChaveJanelaAltura, altura);
  }
  bool mapped() const { return window_ && gtk_widget_get_mapped(window_); }

  // Asks through the same plug-in channel that the application uses, so the figures are the
  // plug-in's view of the window. A missing field becomes -1, which can't equal a size that a test
  // waits for.
  RetanguloDaJanela limites() {
    auto b = wait(core::invokePlatformMethod(plugins::kWindowManagerChannel, "getBounds"));
    return {b.doubleOr("x", -1), b.doubleOr("y", -1), b.doubleOr("width", -1), b.doubleOr("height", -1)};
  }
  // The window manager applies requests asynchronously: poll until it has.
  bool limitesChegam(const std::function<bool(const RetanguloDaJanela&)>& ok, RetanguloDaJanela* ultimo = nullptr) {
    // Lives outside the predicate so that the last reading survives a timeout. ultimo is filled on
    // success and on failure alike, which lets a failed expectation print where the window really
    // was.
    RetanguloDaJanela r;
    bool chegou = runMainLoopUntil([&] { return ok(r = limites()); }, 5s);
    if (ultimo) *ultimo = r;
    return chegou;
  }
  // _NET_WM_STATE as the window manager set it, read with xprop.
  std::string estadoX() {
    // Needs window_ alive and realized, since the X id belongs to its GDK window.
    auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(window_));
    return narvo::test::commandOutput({"xprop", "-id", std::to_string(xid), "_NET_WM_STATE"});
  }
  // Waits for an atom to appear or, with presente false, to disappear. It is a plain substring
  // search over the xprop output, and xprop is started again on each poll.
  bool estadoChega(const std::string& atomo, bool presente) {
    return runMainLoopUntil([&] { return (estadoX().find(atomo) != std::string::npos) == presente; }, 5s);
  }
  // Lets the window manager settle and the plug-in's "moved"/"resized" reports arrive.
  static void assentar() { runMainLoopFor(600ms); }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> preferencias_;
  // Declared after preferencias_, so it is also destroyed before the store it points into.
  std::unique_ptr<JanelaDesktop> janela_;
};

TEST_F(JanelaDesktopTest, FirstStartOpensTheDefaultWindowCentredOnce) {
  // Takes the shared instance and not one built by janela(), so neither the fixture's store nor a
  // clock is handed in.
  auto& j = JanelaDesktop::instance();
  wait(j.iniciar(false));
  EXPECT_TRUE(WindowAccess::inicializada(j));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), "Narvo Player");
  RetanguloDaJanela r;
  // Centred on 1920 x 1080, give or take the frame the window manager adds.
  EXPECT_TRUE(limitesChegam(
      [](auto& b) {
        // The size must match exactly, while the position may be off by 40 px around left 280 and
        // top 130.
        return b.largura == 1360 && b.altura == 820 && perto(b.esquerda, (1920 - 1360) / 2) &&
               perto(b.topo, (1080 - 820) / 2);
      },
      &r))
      << r.esquerda << "," << r.topo << " " << r.largura << "x" << r.altura;
  EXPECT_FALSE(WindowAccess::maximizada(j));
  EXPECT_EQ(estadoX().find("MAXIMIZED"), std::string::npos);

  // Hiding the window makes a repeated start observable: if the second iniciar() ran the whole
  // sequence again, it would map the window once more.
  gtk_widget_hide(window_);
  wait(j.iniciar(false));  // a second call does nothing
  runMainLoopFor(200ms);
  EXPECT_FALSE(mapped());
}

TEST_F(JanelaDesktopTest, AStoreThatDoesNotOpenDoesNotKeepTheWindowHidden) {
  // The task stays pending until complete() is called below, which imitates a store that is slow
  // to open. iniciar() has to finish without it.
  core::Completer<core::AppPreferences*> lenta;
  WindowEnvironment ambiente;
  ambiente.openPreferences = [lenta] { return lenta.task(); };
  janela_ = std::make_unique<JanelaDesktop>(std::move(ambiente));
  salvarLimites(200, 100, 1600, 900);  // in the store that has not opened yet
  wait(janela_->iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  // The default size shows that the 1600 x 900 written above was not read, because the service had
  // not yet been given the store.
  EXPECT_TRUE(limitesChegam([](auto& b) { return b.largura == 1360 && b.altura == 820; }));

  lenta.complete(preferencias_.get());
  runMainLoopFor(50ms);
  // salvarLimites() already put this key in the store, so it must be removed first. Only then does
  // finding it again prove that salvarGeometria() wrote to the store that opened late.
  preferencias_->remove(kChaveJanelaX);
  wait(janela_->salvarGeometria());
  EXPECT_TRUE(preferencias_->containsKey(kChaveJanelaX)) << "saves go to the store once it opened";
}

TEST_F(JanelaDesktopTest, SavedBoundsAreKeptOnlyWhenValidAndVisible) {
  // Each limit is tested on both sides. On a 1920 px wide display, x = 1800 leaves 120 px visible
  // and 1801 leaves 119; on a 1080 px high one, y = 1056 leaves 24 px and 1057 leaves 23. The row
  // at -5000 ends at -3400, wholly off the left edge.
  struct Caso {
    double x, y, largura, altura;
    bool mantido;
  } casos[] = {
      {200, 100, 1600, 900, true},
      {-5000, 100, 1600, 900, false},  // its display was removed
      {200, 100, 900, 900, false},     // narrower than 980
      {200, 100, 1600, 600, false},    // lower than 620
      {1800, 100, 1600, 900, true},    // 120 px of the title strip on screen
      {1801, 100, 1600, 900, false},
      {200, 1056, 1600, 900, true},    // 24 px of the title strip on screen
      {200, 1057, 1600, 900, false},
  };
  // iniciar() is not called here: lerRetanguloSalvo() is asked directly, so the window stays out
  // of it and only the decision about the stored numbers is tested.
  auto& j = janela();
  for (const auto& c : casos) {
    salvarLimites(c.x, c.y, c.largura, c.altura);
    auto r = wait(j.lerRetanguloSalvo(preferencias_.get()));
    EXPECT_EQ(r.has_value(), c.mantido) << c.x << "," << c.y << " " << c.largura << "x" << c.altura;
  }
  preferencias_->remove(kChaveJanelaAltura);
  EXPECT_FALSE(wait(j.lerRetanguloSalvo(preferencias_.get()))) << "incomplete bounds";
}

TEST_F(JanelaDesktopTest, OpensAtTheSavedBounds) {
  salvarLimites(200, 100, 1600, 900);
  wait(janela().iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  RetanguloDaJanela r;
  // The comparison is exact, without the tolerance used for centring. These bounds differ from
  // both the GTK default size and the service's default, so neither can pass by accident.
  EXPECT_TRUE(limitesChegam([](auto& b) { return b == RetanguloDaJanela{200, 100, 1600, 900}; }, &r))
      << r.esquerda << "," << r.topo << " " << r.largura << "x" << r.altura;
}

TEST_F(JanelaDesktopTest, MinimizadoConfiguresAndMaximizesWithoutShowing) {
  preferencias_->setBool(kChaveJanelaMaximizada, true);
  auto& j = janela();
  wait(j.iniciar(true));
  // A window that must stay hidden offers no event to wait for, so the main loop runs for a fixed
  // time in which a mistaken show would come through.
  runMainLoopFor(500ms);
  EXPECT_FALSE(mapped());
  EXPECT_TRUE(WindowAccess::maximizada(j));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), "Narvo Player");

  // Showing the window later must also carry over the maximized state chosen while it was hidden,
  // which is why the window manager's own state is read and not just the service's flag.
  wait(j.trazerParaFrente());
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  EXPECT_TRUE(estadoChega("_NET_WM_STATE_MAXIMIZED_HORZ", true)) << estadoX();
}

TEST_F(JanelaDesktopTest, GeometryIsSavedOnce600MsAfterTheLastMove) {
  // With this clock the delayed save runs only when the test advances time, so the 600 ms limit
  // can be checked to the millisecond.
  core::FakeClock relogio;
  auto& j = janela(&relogio);
  wait(j.iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  gtk_window_move(GTK_WINDOW(window_), 300, 200);
  ASSERT_TRUE(limitesChegam([](auto& b) { return b.esquerda == 300 && b.topo == 200; }));
  runMainLoopFor(1000ms);  // the window manager's own move reports must be over before the fake drag

  // A two-second drag: a report every 100 ms.
  for (int i = 0; i < 20; ++i) {
    // Each report restarts the wait. The last one comes at 1900 ms and the loop ends at 2000 ms,
    // so the 499 ms below reach 599 ms after it and the final 1 ms reaches exactly 600.
    j.aoEvento("moved");
    relogio.advance(100ms);
  }
  relogio.advance(499ms);
  // Runs the real main loop so that a save started too early would have time to reach the store
  // before the check.
  runMainLoopFor(100ms);
  EXPECT_FALSE(preferencias_->containsKey(kChaveJanelaX)) << "saved while the window still moved";
  EXPECT_TRUE(WindowAccess::savePending(j));
  relogio.advance(1ms);
  // The due timer only starts the save. The result arrives through the main loop, hence the
  // polling.
  ASSERT_TRUE(runMainLoopUntil([&] { return preferencias_->containsKey(kChaveJanelaX); }));
  EXPECT_FALSE(WindowAccess::savePending(j));
  EXPECT_EQ(relogio.pendingTimers(), 0u) << "one save for the whole burst";
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaX), 300);
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaY), 200);
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaLargura), 1360);
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaAltura), 820);
  EXPECT_EQ(preferencias_->getBool(kChaveJanelaMaximizada), false);
}

TEST_F(JanelaDesktopTest, MaximizingKeepsTheUnmaximizedBounds) {
  salvarLimites(150, 120, 1200, 700);
  auto& j = janela();
  wait(j.iniciar(false));
  ASSERT_TRUE(limitesChegam([](auto& b) { return b == RetanguloDaJanela{150, 120, 1200, 700}; }));
  assentar();
  // The service isn't told directly. It has to learn of the change from the plug-in's report,
  // which is what sets maximizada_ and leads to the save.
  gtk_window_maximize(GTK_WINDOW(window_));  // as the user would, through the window manager
  ASSERT_TRUE(runMainLoopUntil([&] { return WindowAccess::maximizada(j); }));
  // No fake clock is used here, so the delayed save comes by itself while the main loop runs.
  // Three seconds leave ample room for the 600 ms wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return preferencias_->getBool(kChaveJanelaMaximizada) == true; }, 3s))
      << "the maximize report schedules a save";
  // These values were in the store from the start, so the checks show that the save did not
  // overwrite them with the bounds of the maximized window.
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaX), 150);
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaLargura), 1200);
  EXPECT_EQ(preferencias_->getDouble(kChaveJanelaAltura), 700);
}

TEST_F(JanelaDesktopTest, MiniPlayerSitsAtTheBottomRightOnTopAndComesBack) {
  salvarLimites(150, 120, 1200, 700);
  core::FakeClock relogio;  // no debounced saves: only the explicit ones below
  auto& j = janela(&relogio);
  wait(j.iniciar(false));
  ASSERT_TRUE(limitesChegam([](auto& b) { return b == RetanguloDaJanela{150, 120, 1200, 700}; }));
  assentar();

  int notificacoes = 0;
  j.addListener([&] { ++notificacoes; });
  wait(j.abrirMiniPlayer());
  EXPECT_TRUE(j.miniPlayer());
  // Only a lower bound is checked, because the number of notifications on the way into the
  // mini-player is not part of what is promised.
  EXPECT_GE(notificacoes, 1);
  RetanguloDaJanela r;
  // The margin to the right and bottom edges is 24 px: 1920 - 480 - 24 = 1416 and 1080 - 270 - 24
  // = 786.
  EXPECT_TRUE(limitesChegam([](auto& b) { return b == RetanguloDaJanela{1416, 786, 480, 270}; }, &r))
      << r.esquerda << "," << r.topo << " " << r.largura << "x" << r.altura;
  EXPECT_TRUE(estadoChega("_NET_WM_STATE_ABOVE", true)) << estadoX();

  preferencias_->remove(kChaveJanelaX);
  wait(j.salvarGeometria());
  EXPECT_FALSE(preferencias_->containsKey(kChaveJanelaX)) << "the mini-player's bounds are never saved";
  // A repeated call must not record the current 480 x 270 as the bounds to come back to. The check
  // after sairDoMiniPlayer() would then fail.
  wait(j.abrirMiniPlayer());  // already in it: nothing

  wait(j.sairDoMiniPlayer());
  EXPECT_FALSE(j.miniPlayer());
  EXPECT_TRUE(limitesChegam([](auto& b) { return b == RetanguloDaJanela{150, 120, 1200, 700}; }, &r))
      << r.esquerda << "," << r.topo << " " << r.largura << "x" << r.altura;
  EXPECT_TRUE(estadoChega("_NET_WM_STATE_ABOVE", false)) << estadoX();
}

TEST_F(JanelaDesktopTest, MiniPlayerFromMaximizedMaximizesAgain) {
  preferencias_->setBool(kChaveJanelaMaximizada, true);
  auto& j = janela();
  wait(j.iniciar(false));
  ASSERT_TRUE(estadoChega("_NET_WM_STATE_MAXIMIZED_HORZ", true));
  // Waits for the service's flag as well as the X state, because the two change at different
  // moments and the way back to maximized depends on what the service knew on entering.
  ASSERT_TRUE(runMainLoopUntil([&] { return WindowAccess::maximizada(j); }));
  assentar();

  wait(j.abrirMiniPlayer());
  EXPECT_TRUE(estadoChega("_NET_WM_STATE_MAXIMIZED_HORZ", false)) << estadoX();
  EXPECT_TRUE(limitesChegam([](auto& b) { return b.largura == 480 && b.altura == 270; }));
  wait(j.sairDoMiniPlayer());
  EXPECT_TRUE(estadoChega("_NET_WM_STATE_MAXIMIZED_HORZ", true)) << estadoX();
}

TEST_F(JanelaDesktopTest, FullScreenIsRealAndBlocksTheMiniPlayerAndSaving) {
  // The clock is never advanced, so no delayed save can write the key whose absence is checked
  // below.
  core::FakeClock relogio;
  auto& j = janela(&relogio);
  wait(j.iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  assentar();
  wait(j.alternarTelaCheia());
  EXPECT_TRUE(j.telaCheia());
  EXPECT_TRUE(estadoChega("_NET_WM_STATE_FULLSCREEN", true)) << estadoX();

  // The call completes normally in full screen but changes nothing, so a caller has to read
  // miniPlayer() to learn whether the mode was entered.
  wait(j.abrirMiniPlayer());
  EXPECT_FALSE(j.miniPlayer());
  wait(j.salvarGeometria());
  EXPECT_FALSE(preferencias_->containsKey(kChaveJanelaMaximizada)) << "nothing is saved in full screen";

  // Leaving through the window manager (another client, a key binding) is followed too.
  gtk_window_unfullscreen(GTK_WINDOW(window_));
  EXPECT_TRUE(runMainLoopUntil([&] { return !j.telaCheia(); }));
}

TEST_F(JanelaDesktopTest, RestoreSizeLeavesEveryModeAndCentres) {
  core::FakeClock relogio;
  auto& j = janela(&relogio);
  wait(j.iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  assentar();
  wait(j.abrirMiniPlayer());
  // The small size has to arrive first. Otherwise the final check could succeed on the 1360 x 820
  // window from before the mini-player.
  ASSERT_TRUE(limitesChegam([](auto& b) { return b.largura == 480; }));
  wait(j.restaurarTamanho());
  EXPECT_FALSE(j.miniPlayer());
  RetanguloDaJanela r;
  EXPECT_TRUE(limitesChegam([](auto& b) { return b.largura == 1360 && b.altura == 820 && perto(b.esquerda, 280); }, &r))
      << r.esquerda << "," << r.topo << " " << r.largura << "x" << r.altura;
}

TEST_F(JanelaDesktopTest, CloseButtonAsksTheGuardFirst) {
  core::FakeClock relogio;
  auto& j = janela(&relogio);
  wait(j.iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  assentar();
  auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(window_));
  // Sends the close request through the window manager, as its close button does, instead of
  // calling into GTK. The X id is read once beforehand, while window_ is certain to exist.
  auto fecharPeloGerenciador = [&] {
    narvo::test::commandOutput({"wmctrl", "-i", "-c", std::to_string(xid)});
  };

  int perguntas = 0;
  bool resposta = false;
  // The guard captures resposta by reference, so changing the variable later changes the answer
  // without registering a new guard.
  j.definirGuardaDeFechamento([&]() -> core::Task<bool> {
    ++perguntas;
    return core::Task<bool>::fromValue(resposta);
  });
  fecharPeloGerenciador();
  ASSERT_TRUE(runMainLoopUntil([&] { return perguntas == 1; }));
  // Gives a close that ignored the refusal time to happen before the window is checked.
  runMainLoopFor(500ms);
  EXPECT_TRUE(mapped()) << "a guard that says no keeps the window";
  EXPECT_FALSE(preferencias_->containsKey(kChaveJanelaMaximizada)) << "and nothing is saved";

  resposta = true;
  fecharPeloGerenciador();
  ASSERT_TRUE(runMainLoopUntil([&] { return window_ == nullptr; })) << "closed after the guard agreed";
  EXPECT_EQ(perguntas, 2);
  // Opens the file as a second store, because reading preferencias_ would only show what is in
  // memory. The fake clock never moved, so this save comes from the closing itself and not from
  // the delay.
  auto disco = wait(core::AppPreferences::open(preferencias_->file()));
  EXPECT_EQ(disco->getBool(kChaveJanelaMaximizada), false) << "the geometry reached the disk before the window went";
  EXPECT_EQ(disco->getDouble(kChaveJanelaLargura), 1360);
}

// The players stop in the background: the real window's minimise, restore, hide and show reach
// the lifecycle notifier through the window-manager plug-in.
TEST_F(JanelaDesktopTest, WindowEventsDriveTheApplicationLifecycle) {
  core::AppLifecycleNotifier ciclo;
  std::vector<core::AppLifecycle> vistos;
  // Records each notification, repeated values included, so a change reported twice makes the
  // final comparison fail.
  ciclo.addListener([&] { vistos.push_back(ciclo.value()); });
  auto& j = janela(nullptr, &ciclo);
  wait(j.iniciar(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  // Drops what the start itself reported, so that only the four steps below are counted.
  vistos.clear();

  struct Passo {
    const char* nome;
    std::function<void(GtkWindow*)> fazer;
    core::AppLifecycle esperado;
  };
  const Passo passos[] = {
      {"minimise", [](GtkWindow* w) { gtk_window_iconify(w); }, core::AppLifecycle::paused},
      {"restore", [](GtkWindow* w) { gtk_window_deiconify(w); }, core::AppLifecycle::resumed},
      {"hide", [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); }, core::AppLifecycle::paused},
      {"show", [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); }, core::AppLifecycle::resumed},
  };
  for (const Passo& p : passos) {
    p.fazer(GTK_WINDOW(window_));
    // Each step must take effect before the next begins. Sent back to back, a minimise and a
    // restore could cancel out before either was reported.
    EXPECT_TRUE(runMainLoopUntil([&] { return ciclo.value() == p.esperado; })) << p.nome;
  }
  // Each change told once: paused, resumed, paused, resumed.
  EXPECT_EQ(vistos, (std::vector<core::AppLifecycle>{core::AppLifecycle::paused, core::AppLifecycle::resumed,
                                                     core::AppLifecycle::paused, core::AppLifecycle::resumed}));
}

}  // namespace
