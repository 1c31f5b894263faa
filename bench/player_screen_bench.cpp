// The full-window player page under Xvfb (run through tests/support/isolated-session.sh):
//  1. the player page pushed on the root navigator as the player entry does (playerAbriu, then
//     "/player" with its fades) to the first drawn frame of an MP4 served from 127.0.0.1, beside
//     the backend's own view created in a window and opened on its ready callback, in the same run;
//  2. the page opened and closed 30 times: RSS and open descriptors after the first and the last
//     close, and the longest main-loop stall over the whole run (open, periodic saves, close).
// Run: tests/support/isolated-session.sh build/bench/player_screen_bench [runs]
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>

#include "app/core/async/main_thread.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/progresso_do_player.hpp"
#include "app/playback/ui/abrir_player.hpp"
#include "app/playback/ui/janela_do_player_gtk.hpp"
#include "app/playback/ui/player_screen_view.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "bench/bench_support.hpp"
#include "bench/player_bench_support.hpp"
#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/playback/ui/player_screen_view_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

using namespace narvo;
using namespace std::chrono_literals;
using bench::Clock;
using bench::ms;
using ViewAccess = playback::test::PlayerScreenViewTestAccess;

namespace {

// Has to be cleared before each timed opening, or the wait would end at once on the frame of the
// previous one.
bool firstFrame = false;

// With a condition that is always false this is a plain pause that keeps the main loop running;
// main uses it that way between steps.
void spinUntil(const std::function<bool()>& done, Clock::duration limit = 30s) {
  const auto end = Clock::now() + limit;
  while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
}

// The count includes the descriptor the iterator itself opens. Both readings have it, so the
// comparison is not affected.
std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Sorts its own copy. An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Counts the saves and stores nothing. Its tasks are returned already complete, so the page never
// waits on storage during the run.
class ProgressoContado : public playback::ProgressoDoPlayer {
 public:
  core::Task<void> updateProgress(library::ProgressUpdate) override {
    ++salvos;
    return core::Task<void>::fromValue();
  }
  core::Task<void> flushAllPending() override { return core::Task<void>::fromValue(); }
  core::Task<void> refreshContinueWatching() override { return core::Task<void>::fromValue(); }
  int salvos = 0;
};

// One window with its navigator and the objects the player page borrows by pointer. It has to
// outlive each page it opens.
struct Palco {
  std::shared_ptr<core::AppPreferences> prefs;
  std::unique_ptr<Gtk::Window> janela;
  std::unique_ptr<ui_kit::DesktopNavigator> raiz;
  std::unique_ptr<playback::JanelaDoPlayerGtk> janelaDoPlayer;
  shell::NavegacaoDesktop navegacao;
  ProgressoContado progresso;

  explicit Palco(std::shared_ptr<core::AppPreferences> p) : prefs(std::move(p)) {
    janela = std::make_unique<Gtk::Window>();
    janela->set_default_size(960, 540);
    raiz = std::make_unique<ui_kit::DesktopNavigator>(true);
    raiz->push("/", std::make_unique<Gtk::Label>("shell"), ui_kit::PageTransition::none);
    janela->add(*raiz);
    janela->show_all();
    janelaDoPlayer = std::make_unique<playback::JanelaDoPlayerGtk>(*janela);
    spinUntil([&] { return janela->get_mapped(); });
  }
  // The navigator leaves the window and is destroyed before it. This body runs before the members
  // are destroyed, so a page still in the navigator goes while navegacao, progresso and
  // janelaDoPlayer exist.
  ~Palco() {
    janela->remove();
    raiz.reset();
    janela.reset();
  }

  // What the player entry does, with the page's outside parts given here.
  std::shared_ptr<bool> abrir(const std::string& url, playback::PlayerScreenView** vista = nullptr) {
    playback::PlaybackRequest r;
    playback::PlaybackQueueItem item;
    item.id = "movie_1";
    item.title = "bench";
    item.source = url;
    r.queue.push_back(item);
    playback::PlayerScreenViewOptions o;
    o.deps.window = janelaDoPlayer.get();
    // Aliases an empty shared_ptr: it points at the member but owns nothing, so releasing it never
    // deletes progresso.
    o.deps.progress = std::shared_ptr<playback::ProgressoDoPlayer>(std::shared_ptr<void>(), &progresso);
    o.deps.keepScreenOn = [] {};
    o.deps.releaseScreenOn = [] {};
    o.scopePreferences = false;
    o.platform.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
    // Paired with playerFechou in the coroutine below; the count printed at the end of the run
    // depends on both.
    navegacao.playerAbriu();
    auto pagina = std::make_unique<playback::PlayerScreenView>(std::move(r), std::move(o));
    // Handed out before the move into the navigator, and good only until the page closes.
    if (vista) *vista = pagina.get();
    ui_kit::PageOptions op;
    op.transition = ui_kit::PageTransition::fade;
    op.enterDurationMs = playback::kEntradaDoPlayerMs;
    op.exitTransition = ui_kit::PageTransition::fade;
    op.exitDurationMs = playback::kSaidaDoPlayerMs;
    // Shared because the coroutine is detached: either side may let go of the flag first.
    auto fechada = std::make_shared<bool>(false);
    auto tarefa = raiz->openPage(playback::kRotaDoPlayer, std::move(pagina), std::move(op));
    // The lambda captures nothing and takes its state as parameters, which are copied into the
    // coroutine frame. Captures would die with the temporary lambda at the end of this statement,
    // while the coroutine is still suspended. The navegacao pointer is not owned, so the Palco
    // must stay until the flag is true.
    core::detach([](core::Task<std::any> t, std::shared_ptr<bool> f, shell::NavegacaoDesktop* n) -> core::Task<void> {
      co_await t;
      // Comes before the flag is set, so whoever waits on the flag finds the closing already
      // recorded.
      n->playerFechou();
      *f = true;
    }(std::move(tarefa), fechada, &navegacao), "bench");
    return fechada;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  gtk_init(&argc, &argv);
  core::markMainThread();
  Gtk::Main::init_gtkmm_internals();
  test::TempDir dir;
  auto prefs = bench::runUntilDone(core::AppPreferences::open(dir.path() / "preferences.json"));

  bench::PlayerBenchEngine output(firstFrame);

  const auto mp4 = test::makeTestMp4(dir.path(), 20);
  if (!mp4) return 3;
  test::LoopbackServer server;
  test::ScriptedReply file;
  file.file = *mp4;
  file.ranged = true;
  file.contentType = "video/mp4";
  server.on("GET", "/movie/1.mp4", file);
  const std::string url = server.url("/movie/1.mp4");

  // 1. Page to first frame against the backend's own view and open, alternated.
  std::vector<double> pagina, base;
  // Runs one round more than asked: round 0 warms things up and is not recorded, so 7 runs make 8
  // rounds. Alternating the two cases inside a round spreads any drift of the machine over both.
  for (int i = 0; i <= runs; ++i) {
    {
      Palco palco(prefs);
      auto controller = playback::PlayerController::create();
      playback::PlayerPlatformViewOptions o;
      o.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
      firstFrame = false;
      // The clock starts with the window already mapped, so only the view, its push and the
      // opening are timed.
      const auto t0 = Clock::now();
      // The playlist is opened from the view's ready callback, so the time includes the view
      // becoming ready.
      auto* v = Gtk::manage(new playback::PlayerPlatformView(controller, [controller, url] {
        playback::PlaylistEntry e;
        e.url = url;
        controller->setPlaylist({e});
        core::detach(controller->open(0), "bench");
      }, {}, o));
      palco.raiz->push("/base", std::unique_ptr<Gtk::Widget>(v), ui_kit::PageTransition::fade);
      spinUntil([] { return firstFrame; });
      // A round with no frame within the 30 s limit is recorded as -1.
      if (i > 0) base.push_back(firstFrame ? ms(Clock::now() - t0) : -1);
      std::fprintf(stderr, "base %d %d %.0f\n", i, int(firstFrame), ms(Clock::now() - t0));
      // Disposal runs to its end while the window still exists, so this player is gone before the
      // page case starts.
      bench::runUntilDone(controller->dispose());
    }
    // Leaves late clean-up work outside the next timed span.
    spinUntil([] { return false; }, 300ms);
    {
      Palco palco(prefs);
      firstFrame = false;
      // Covers building the page as well as pushing it, to match the base case, where the view is
      // also built after the clock starts.
      const auto t0 = Clock::now();
      playback::PlayerScreenView* vista = nullptr;
      auto fechada = palco.abrir(url, &vista);
      spinUntil([] { return firstFrame; });
      if (i > 0) pagina.push_back(firstFrame ? ms(Clock::now() - t0) : -1);
      std::fprintf(stderr, "page %d %d %.0f\n", i, int(firstFrame), ms(Clock::now() - t0));
      ViewAccess::screen(*vista).close();
      // The detached coroutine still points into palco, which is destroyed at the end of this
      // block.
      spinUntil([&] { return *fechada; });
      spinUntil([] { return false; }, 300ms);
    }
  }
  const double a = median(pagina), b = median(base);
  std::printf("player page to first frame: %.1f ms; backend view + open to first frame: %.1f ms (medians of %d); ratio %.2f\n",
              a, b, runs, b > 0 ? a / b : 0);

  // 2. 30 openings and closings, each playing for 5.5 s (one periodic save).
  Palco palco(prefs);
  bench::TimerProbe probe;
  long rss1 = 0;
  std::size_t fd1 = 0;
  probe.start();
  for (int i = 1; i <= 30; ++i) {
    playback::PlayerScreenView* vista = nullptr;
    firstFrame = false;
    auto fechada = palco.abrir(url, &vista);
    spinUntil([] { return firstFrame; });
    // The first and the last opening play for 5.5 s and the 28 between them for 300 ms. With the
    // 400 ms after each close, the fixed pauses add up to 2 * 5.9 + 28 * 0.7 = 31.4 s.
    spinUntil([] { return false; }, i == 1 || i == 30 ? 5500ms : 300ms);
    ViewAccess::screen(*vista).close();
    spinUntil([&] { return *fechada; });
    spinUntil([] { return false; }, 400ms);
    // The baseline is read after one full cycle, so what is loaded once on first use does not
    // count as growth. From 200000 kB, ending at 210000 kB prints x1.050.
    if (i == 1) {
      rss1 = bench::currentRssKb();
      fd1 = openDescriptors();
    }
  }
  // Stopped before the final readings, so walking /proc does not show up as a stall.
  probe.stop();
  const long rss30 = bench::currentRssKb();
  std::printf("30 openings: RSS after the first close %ld kB, after the last %ld kB (x%.3f); descriptors %zu -> %zu; "
              "longest main-loop stall %.1f ms; progress saves %d; players open %d\n",
              rss1, rss30, double(rss30) / std::max(1L, rss1), fd1, openDescriptors(), ms(probe.longest),
              palco.progresso.salvos, palco.navegacao.playersAbertos());
  // Lets go of the global reference before the engine object is destroyed on return.
  playback::PlayerPlatform::setInstance(nullptr);
  return 0;
}
