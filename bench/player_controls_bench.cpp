// The full-window player's controls over a generated 60 fps stream from 127.0.0.1, under Xvfb
// (run through tests/support/isolated-session.sh):
//  1. the same stream played for N seconds with the bars hidden and then N seconds with them
//     shown, in one run: process CPU time of each, the seek bar's repaints and the position
//     reports, RSS at the start and the end of each;
//  2. the longest main-loop stall while the pointer hovers and drags the seek bar and while the
//     speed menu and the context menu open and close, beside the same span of plain playing.
// Run: tests/support/isolated-session.sh build/bench/player_controls_bench [seconds]
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <ctime>

#include "app/core/async/main_thread.hpp"
#include "app/playback/ui/janela_do_player_gtk.hpp"
#include "app/playback/ui/player_screen_view.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "bench/player_bench_support.hpp"
#include "tests/app/playback/ui/player_bottom_bar_test_access.hpp"
#include "tests/app/playback/ui/player_screen_view_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using namespace std::chrono_literals;
using bench::Clock;
using bench::ms;
using ViewAccess = playback::test::PlayerScreenViewTestAccess;
using BarAccess = playback::test::PlayerBottomBarTestAccess;
using SeekBarAccess = playback::test::PlayerSeekBarTestAccess;

namespace {

// The first-frame handler keeps a reference to this flag, so it has to outlive the engine object
// in main. The handler sets it and never clears it.
bool firstFrame = false;

// Turns the main loop by hand with non-blocking iterations, so an idle loop cannot hold the wait
// past its deadline. The 200 µs sleep matters to the CPU figures: without it the wait itself would
// use a whole core.
void spinFor(Clock::duration d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
}
// Gives up silently at the limit, so a caller that depends on the condition has to test it again.
void spinUntil(const std::function<bool()>& done, Clock::duration limit = 30s) {
  const auto end = Clock::now() + limit;
  while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
}

// Counts the CPU time of all the threads of this process, so it can exceed wall time. The ffmpeg
// child is not included.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Fase {
  double cpu = 0;
  long rssStart = 0, rssEnd = 0;
  int seekDraws = 0, positions = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and becomes 5; no argument gives 60.
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  gtk_init(&argc, &argv);
  core::markMainThread();
  // gtk_init is the C call and leaves gtkmm's wrapper types unregistered, so this has to come
  // before the first C++ widget.
  Gtk::Main::init_gtkmm_internals();
  ui_kit::instalarTemaDoKit();
  test::TempDir dir;
  auto prefs = bench::runUntilDone(core::AppPreferences::open(dir.path() / "preferences.json"));
  bench::PlayerBenchEngine output(firstFrame);

  // A 60 fps stream long enough for both phases.
  const auto file = dir.path() / "60fps.mp4";
  // The default 60 gives 2 * 60 + 30 = 150 s: 120 s for the two measured spans, the rest for the
  // waits and the input part around them.
  const std::string dur = std::to_string(2 * seconds + 30);
  // Encoded to the end before playback starts, so the encoder does not compete with the player for
  // the CPU. At 60 fps, -g 60 puts a key frame at least every second, and faststart moves the
  // index to the front of the file.
  test::ChildProcess ffmpeg({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=size=1280x720:rate=60:duration=" + dur, "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=" + dur, "-c:v", "libx264", "-preset", "ultrafast", "-g", "60",
                             "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", file.string()});
  if (ffmpeg.waitFor(300s) != 0) return 3;
  test::LoopbackServer server;
  test::ScriptedReply reply;
  reply.file = file;
  reply.ranged = true;
  reply.contentType = "video/mp4";
  server.on("GET", "/movie/1.mp4", reply);

  Gtk::Window janela;
  janela.set_default_size(1280, 720);
  ui_kit::DesktopNavigator raiz(true);
  raiz.push("/", std::make_unique<Gtk::Label>("shell"), ui_kit::PageTransition::none);
  janela.add(raiz);
  janela.show_all();
  playback::JanelaDoPlayerGtk janelaDoPlayer(janela);
  spinUntil([&] { return janela.get_mapped(); });

  playback::PlaybackRequest r;
  playback::PlaybackQueueItem item;
  item.id = "m";
  item.title = "60 fps";
  item.source = server.url("/movie/1.mp4");
  r.queue.push_back(item);
  playback::PlayerScreenViewOptions o;
  o.deps.window = &janelaDoPlayer;
  o.deps.keepScreenOn = [] {};
  o.deps.releaseScreenOn = [] {};
  o.scopePreferences = false;
  o.platform.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
  auto pagina = std::make_unique<playback::PlayerScreenView>(std::move(r), std::move(o));
  // Taken before the page is moved into the navigator; not to be used after the close at the end.
  auto* v = pagina.get();
  auto fechada = raiz.openPage("/player", std::move(pagina), {});
  auto& s = ViewAccess::screen(*v);
  auto& c = *s.controller();
  // A drawn frame alone is not enough: the measuring also waits for the playing status, to leave
  // the start-up out.
  spinUntil([&] { return firstFrame && c.status.value() == playback::PlayerStatus::playing; }, 60s);
  if (!firstFrame) return 4;
  int posicoes = 0;
  auto ouvinte = c.position.addListener([&] { ++posicoes; });

  // Each result is the difference between two readings of running counters, so the listener and
  // the bar never need a reset. The hidden case shows the bars first and then waits for them to go
  // away by themselves.
  auto medir = [&](bool barras) {
    if (barras) {
      s.showControls(true);
    } else {
      s.showControls();
      spinUntil([&] { return !s.controlsShown(); }, 10s);
    }
    // Keeps the bars' change of state out of the measured span.
    spinFor(2s);
    Fase f;
    f.rssStart = bench::currentRssKb();
    const int draws0 = SeekBarAccess::draws(BarAccess::seekBar(ViewAccess::bottomBar(*v)));
    const int pos0 = posicoes;
    // Read last here and first after the span, which leaves the cost of the other readings out of
    // the CPU figure.
    const double cpu0 = cpuSeconds();
    spinFor(std::chrono::seconds(seconds));
    f.cpu = cpuSeconds() - cpu0;
    f.seekDraws = SeekBarAccess::draws(BarAccess::seekBar(ViewAccess::bottomBar(*v))) - draws0;
    f.positions = posicoes - pos0;
    f.rssEnd = bench::currentRssKb();
    return f;
  };
  const Fase escondidas = medir(false);
  // Measured second because part 2 needs the bars still on screen.
  const Fase mostradas = medir(true);
  // 12 s hidden and 15 s shown print x1.250; the 1e-9 floor avoids a division by zero.
  std::printf("%d s of a 1280x720 60 fps stream: CPU %.2f s with the bars hidden, %.2f s with them shown (x%.3f)\n",
              seconds, escondidas.cpu, mostradas.cpu, mostradas.cpu / std::max(1e-9, escondidas.cpu));
  std::printf("  hidden: RSS %ld -> %ld kB, %d position reports, %d seek-bar paints\n", escondidas.rssStart,
              escondidas.rssEnd, escondidas.positions, escondidas.seekDraws);
  std::printf("  shown:  RSS %ld -> %ld kB, %d position reports, %d seek-bar paints\n", mostradas.rssStart,
              mostradas.rssEnd, mostradas.positions, mostradas.seekDraws);

  // 2. Hover and drag the seek bar, open and close the menus, with a stall probe running; first
  //    the same span of plain playing with the bars shown, the baseline.
  auto& barra = BarAccess::seekBar(ViewAccess::bottomBar(*v));
  const double w = barra.get_allocated_width();
  bench::TimerProbe probe;
  probe.start();
  // One turn on the seek bar is 122 moves of 16 ms plus 300 ms, about 2.25 s, so three take 6.8 s.
  // Six menus held for 400 ms add 2.4 s, which makes about 9 s in all.
  spinFor(9s);
  const auto semNada = probe.longest;
  // Cleared between stages, so each one reports its own longest stall and not that of an earlier
  // stage.
  probe.longest = {};
  for (int vez = 0; vez < 3; ++vez) {
    barra.pointerEnter();
    for (int i = 0; i <= 60; ++i) {
      // Sweeps the whole width in 61 positions: on a 1200 px bar, 20 px a step from 0 to 1200.
      barra.pointerMove(w * i / 60.0);
      spinFor(16ms);
    }
    barra.press(w * 0.2);
    for (int i = 0; i <= 60; ++i) {
      // Drags from 20% to 80% of the width, with i = 30 at the middle. The last move lands where
      // the release happens, so letting go adds no jump.
      barra.pointerMove(w * (0.2 + 0.6 * i / 60.0));
      spinFor(16ms);
    }
    barra.release(w * 0.8);
    barra.pointerLeave();
    // A stall caused by the release still falls within this stage.
    spinFor(300ms);
  }
  const auto arrasto = probe.longest;
  probe.longest = {};
  for (int vez = 0; vez < 3; ++vez) {
    s.openSpeedMenu();
    // The menu has to be up before back() is called, so that back() has it to close.
    spinUntil([&] { return raiz.modalCount() == 1; }, 3s);
    spinFor(400ms);
    raiz.back();
    spinUntil([&] { return raiz.modalCount() == 0; }, 3s);
    s.openContextMenu(ui_kit::Ponto{400, 300});
    spinUntil([&] { return raiz.modalCount() == 1; }, 3s);
    spinFor(400ms);
    raiz.back();
    spinUntil([&] { return raiz.modalCount() == 0; }, 3s);
  }
  probe.stop();
  std::printf("longest main-loop stall: %.1f ms playing with the bars shown and no input (baseline), %.1f ms hovering "
              "and dragging the seek bar, %.1f ms opening and closing menus\n",
              ms(semNada), ms(arrasto), ms(probe.longest));
  // The listener writes to a local of main, so it is taken off before the player is closed.
  c.position.removeListener(ouvinte);
  s.close();
  spinUntil([&] { return fechada.isReady(); }, 5s);
  janela.remove();
  // Drops the global reference while the engine object, which holds the other one, is still alive.
  playback::PlayerPlatform::setInstance(nullptr);
  return 0;
}
