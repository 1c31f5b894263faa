#include "tests/app/playback/ui/player_screen_view_fixture.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;

TEST_F(PlayerScreenViewTest, TheTwoEpisodeQueuePlaysThroughAndClosingRestoresTheWindow) {
  auto& v = abrir(doisEpisodios());
  auto& c = *ViewAccess::screen(v).controller();
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 40s))
      << toString(c.status.value()) << " " << c.fatalError.value().value_or("") << " " << c.error.value().value_or("");
  EXPECT_EQ(janela->get_title(), "Episódio 1 · Narvo Player");
  narvo::test::runMainLoopFor(500ms);
  std::printf("position after 0.5 s of playback: %lld ms of %lld\n",
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(c.position.value()).count(),
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(c.duration.value()).count());
  foto("playback");
  // Full screen, and Escape leaves it.
  ViewAccess::screen(v).toggleFullScreen();
  ASSERT_TRUE(ate([&] { return telaCheiaDaJanela(); }, 5s));
  tecla(v, GDK_KEY_Escape);
  ASSERT_TRUE(ate([&] { return !telaCheiaDaJanela(); }, 5s));
  EXPECT_TRUE(ViewAccess::screen(v).request().queue.size() == 2 && !ScreenAccess::closing(ViewAccess::screen(v)));
  // The mini-player, and Escape leaves only it.
  ViewAccess::screen(v).toggleMiniPlayer();
  ASSERT_TRUE(ate([&] { return janela->get_width() <= 500; }, 5s));
  tecla(v, GDK_KEY_Escape);
  ASSERT_TRUE(ate([&] { return janela->get_width() >= 600; }, 5s));
  EXPECT_FALSE(ScreenAccess::closing(ViewAccess::screen(v)));

  // Episode 1 ends: episode 2 opens by itself, the title follows.
  ASSERT_TRUE(ate([&] { return ViewAccess::screen(v).currentIndex() == 1; }, 30s));
  ASSERT_TRUE(ate([&] { return janela->get_title() == "Episódio 2 · Narvo Player"; }, 5s));
  bool ep1Concluido = false;
  for (auto& s : progresso.salvos)
    if (s.contentId == "ep1" && s.durationSeconds > 0 && s.positionSeconds == s.durationSeconds) ep1Concluido = true;
  EXPECT_TRUE(ep1Concluido);
  // Episode 2 plays (its own position reports), whatever the machine's pace.
  ASSERT_TRUE(ate([&] { return c.position.value() > 300ms || c.status.value() == PlayerStatus::ended; }, 40s))
      << toString(c.status.value()) << " " << c.fatalError.value().value_or("");
  narvo::test::runMainLoopFor(1500ms);
  // Back closes; the title and window come back.
  ViewAccess::screen(v).toggleFullScreen();
  ASSERT_TRUE(ate([&] { return telaCheiaDaJanela(); }, 5s));
  ViewAccess::screen(v).close();
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
  ASSERT_TRUE(ate([&] { return janela->get_title() == "Narvo Player"; }, 5s));
  ASSERT_TRUE(ate([&] { return !telaCheiaDaJanela(); }, 5s));
  EXPECT_EQ(NavigatorAccess::currentRoute(*raiz), "/");
  bool ep2Visto = false;
  for (auto& s : progresso.salvos)
    if (s.contentId == "ep2" && s.positionSeconds > 0) ep2Visto = true;
  EXPECT_TRUE(ep2Visto);
}

TEST_F(PlayerScreenViewTest, WithAutoNextOffEpisodeOneStopsBeforeItsEndWithTheNextCard) {
  autoProximo = false;
  auto& v = abrir(doisEpisodios());
  ASSERT_TRUE(ate([&] { return ScreenAccess::endState(ViewAccess::screen(v)); }, 30s));
  EXPECT_EQ(ViewAccess::screen(v).currentIndex(), 0u);
  EXPECT_TRUE(ViewAccess::screen(v).nextCardShown());
  narvo::test::runMainLoopFor(500ms);
  EXPECT_EQ(ViewAccess::screen(v).controller()->status.value(), PlayerStatus::paused);
  foto("next_card");
  tecla(v, GDK_KEY_Escape);  // not in full screen: closes
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
}

// A closed player leaves nothing drawing: its core and GL area are kept for the next player,
// but neither a render of that area nor a frame-clock tick of the window may go on. A redraw
// loop never stops, so a quiet stretch of two seconds within a generous limit tells it apart
// from the few late frames of a loaded machine.
TEST_F(PlayerScreenViewTest, AClosedPlayerLeavesTheWindowIdle) {
  auto& v = abrir(doisEpisodios());
  auto& c = *ViewAccess::screen(v).controller();
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 40s))
      << toString(c.status.value()) << " " << c.fatalError.value().value_or("");
  // As a user leaves it: the controls shown by the pointer, a seek, then Escape.
  ViewAccess::screen(v).onPointerMotion();
  ASSERT_TRUE(ate([&] { return ViewAccess::screen(v).controlsShown(); }, 5s));
  tecla(v, GDK_KEY_Right);
  narvo::test::runMainLoopFor(1000ms);
  tecla(v, GDK_KEY_Escape);
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));

  struct Contagem {
    int renders = 0, quadros = 0;
  } n;
  const guint render = g_signal_lookup("render", GTK_TYPE_GL_AREA);
  const gulong gancho = g_signal_add_emission_hook(
      render, 0,
      +[](GSignalInvocationHint*, guint, const GValue*, gpointer dados) -> gboolean {
        ++static_cast<Contagem*>(dados)->renders;
        return TRUE;
      },
      &n, nullptr);
  GdkFrameClock* relogio = gdk_window_get_frame_clock(janela->get_window()->gobj());
  const gulong quadro = g_signal_connect(relogio, "update", G_CALLBACK(+[](GdkFrameClock*, gpointer dados) {
                                           ++static_cast<Contagem*>(dados)->quadros;
                                         }),
                                         &n);
  bool quieto = false;
  for (auto limite = std::chrono::steady_clock::now() + 30s; !quieto && std::chrono::steady_clock::now() < limite;) {
    n = {};
    narvo::test::runMainLoopFor(2000ms);
    quieto = n.renders == 0 && n.quadros == 0;
  }
  g_signal_remove_emission_hook(render, gancho);
  g_signal_handler_disconnect(relogio, quadro);
  EXPECT_TRUE(quieto) << "still drawing after close: " << n.renders << " GL renders, " << n.quadros
                      << " frame-clock updates in the last 2 s";
}

}  // namespace
}  // namespace narvo::playback
