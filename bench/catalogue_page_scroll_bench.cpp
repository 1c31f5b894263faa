// The movies page as the program shows it: the real shell (LayoutDesktop, CascaDesktop, the real
// CatalogScreen with its header, trending row and end box) in a 1360x820 window, over
// XtreamProvider loading narvo-fake-xtream with posters from its loopback picture host. The
// page of `movies` items is measured beside the same page of `anchor` items, each in a child
// process of its own (its own RSS and CPU figures), in the same run.
//
// Each page is opened by a click on the sidebar's Movies entry, then moved with real X events
// (XTEST, under a window manager): 150 wheel notches 30 ms apart from the top, a drag of the
// scroll bar to the middle and 40 notches there, a drag to the end and 40 notches back up.
// The script runs twice per page. The timed pass reads nothing back. The checked pass reads,
// after every frame, the pixels down the first card columns from the X server (a frame whose
// card area is one colour drew no card); a read waits for the server to finish drawing, so that
// pass's timings are not kept.
//
// Figures per page: frames drawn without cards (at the top, the middle and the end), frames per
// second while the wheel turns, the longest gap between frames then, main-loop time per wheel
// notch (the loop's time outside poll), RSS, CPU and wall time of the timed pass.
// Goals: no frame without cards at any offset; fps at least 0.9x the anchor page's; no gap over
// 33 ms; loop time per notch at most 1.2x the anchor's; RSS growth over the scroll at most
// 1.2x the anchor's (or 8 MB above it).
//   tests/support/isolated-session.sh --wm build/bench/catalogue_page_scroll_bench [movies] [anchor]
// NARVO_BENCH_STALLS=<ms> in the environment also lists, per page, every main-loop stretch out of
// poll longer than <ms> during the timed pass, with stack samples of the main thread taken
// while such a stretch lasts (addr2line -f -C -e <bench> <offset> names a frame). Off, it costs
// the poll func one branch.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/browse/ui/poster_grid.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/ui/barra_lateral_desktop.hpp"
#include "app/frame/ui/casca_desktop.hpp"
#include "app/frame/ui/layout_desktop.hpp"
#include "app/frame/ui/paginas_das_secoes.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "bench/loop_stall_sampler.hpp"
#include "bench/provider_rig.hpp"
#include "tests/app/frame/ui/barra_lateral_desktop_test_access.hpp"
#include "tests/app/frame/ui/casca_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/card_area.hpp"
#include "tests/support/xtest_pointer.hpp"

using namespace narvo;
using bench::Clock;
using bench::ms;
using ShellAccess = narvo::frame::test::CascaDesktopTestAccess;

namespace {

void spinUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}
void spinFor(int millis) {
  const auto end = Clock::now() + std::chrono::milliseconds(millis);
  bool woke = false;
  const guint id = g_timeout_add(millis, +[](gpointer d) -> gboolean {
    *static_cast<bool*>(d) = true;
    return G_SOURCE_REMOVE;
  }, &woke);
  spinUntil([&] { return Clock::now() >= end; });
  if (!woke) g_source_remove(id);
}

template <class T>
T* firstOf(Gtk::Widget* w) {
  if (auto* t = dynamic_cast<T*>(w)) return t;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* child : c->get_children())
      if (auto* t = firstOf<T>(child)) return t;
  return nullptr;
}

// The main loop's time inside poll: the rest of the wall time is work.
double pollMs = 0;
GPollFunc systemPoll = nullptr;
gint timedPoll(GPollFD* fds, guint n, gint timeout) {
  auto& stalls = bench::LoopStallSampler::instance();
  if (stalls.on()) stalls.enteringPoll();
  const auto t0 = Clock::now();
  const gint r = systemPoll(fds, n, timeout);
  pollMs += ms(Clock::now() - t0);
  if (stalls.on()) stalls.leftPoll();
  return r;
}

core::Task<bool> loaded(core::Task<catalogue::RowsResult> load) {
  catalogue::RowsResult result = co_await std::move(load);
  co_return result.isSuccess();
}

double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// What the frame clock saw: each frame's time, and whether its card area had cards.
enum Place { top, middle, end, places };
struct Frames {
  ui_kit::VirtualGridView* view = nullptr;
  bool watching = false, wheelTurning = false;
  bool checking = false;  // the pass that reads every frame back (its timings are not kept)
  Place place = top;
  int drawn[places] = {0, 0, 0}, blank[places] = {0, 0, 0};
  double readMs = 0;  // the pixel reads, main thread
  // While the wheel turns: frames, the longest gap, the stretch's wall and loop time.
  int wheelFrames = 0;
  double longestGap = 0, lastFrame = -1;
  std::vector<double> gaps;
  // Where the longest gap ended: the offset, the stretch and how many frames into it.
  double longestGapAt = 0, longestGapEnd = 0;
  int longestGapPlace = 0, longestGapFrame = 0, stretchFrames = 0;
  // Where the time of the longest gap went: the loop in poll, and the frame that ended it, from
  // its before-paint (ticks and animations up to layout; layout up to the window's draw; paint
  // up to after-paint). The rest is other sources dispatched between frames (input events
  // among them). GDK's own paint handler runs before any connected later, so the paint is
  // stamped by the window's draw instead of the frame clock's "paint".
  double phase[3] = {0, 0, 0}, pollAtFrame = 0;
  double gapPoll = 0, gapPhases[3] = {0, 0, 0};
};

Frames frames;
Clock::time_point origin = Clock::now();

void phaseStarts(GdkFrameClock*, gpointer which) {
  frames.phase[GPOINTER_TO_INT(which)] = ms(Clock::now() - origin);
}
gboolean windowDraws(GtkWidget*, cairo_t*, gpointer) {
  if (frames.phase[2] < frames.phase[0]) frames.phase[2] = ms(Clock::now() - origin);  // the frame's first draw
  return FALSE;
}

void afterPaint(GdkFrameClock*, gpointer) {
  if (!frames.watching || !frames.view) return;
  const double now = ms(Clock::now() - origin);
  if (!frames.checking) {
    if (!frames.wheelTurning) return;
    ++frames.wheelFrames;
    ++frames.stretchFrames;
    const double polled = pollMs - frames.pollAtFrame;
    frames.pollAtFrame = pollMs;
    if (frames.lastFrame >= 0) {
      if (now - frames.lastFrame > frames.longestGap) {
        frames.longestGap = now - frames.lastFrame;
        frames.gapPoll = polled;
        // A phase this frame skipped has an older stamp: it takes no time.
        const double* p = frames.phase;
        const bool framed = p[0] >= frames.lastFrame;
        const double layout = framed && p[1] >= p[0] ? p[1] : -1, paint = framed && p[2] >= p[0] ? p[2] : -1;
        const double afterTicks = layout >= 0 ? layout : paint >= 0 ? paint : now;
        frames.gapPhases[0] = framed ? afterTicks - p[0] : 0;
        frames.gapPhases[1] = layout >= 0 ? (paint >= 0 ? paint : now) - layout : 0;
        frames.gapPhases[2] = paint >= 0 ? now - paint : 0;
        frames.longestGapAt = frames.view->offset();
        frames.longestGapEnd = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
        frames.longestGapPlace = frames.place;
        frames.longestGapFrame = frames.stretchFrames;
      }
      frames.gaps.push_back(now - frames.lastFrame);
    }
    frames.lastFrame = now;
    return;
  }
  const auto t0 = Clock::now();
  const std::size_t colours = ui_kit::test::cardColumnColours(*frames.view);
  frames.readMs += ms(Clock::now() - t0);
  ++frames.drawn[frames.place];
  if (colours <= 4) ++frames.blank[frames.place];
}

struct Wheel {
  double wallMs = 0, workMs = 0;
  int notches = 0;
};

// `count` notches 30 ms apart from a loop timer, the pointer where it is; frames are watched
// from the first notch to one interval after the last.
void turnWheel(test::XTestPointer& pointer, bool down, int count, Wheel& w) {
  int sent = 0;
  frames.wheelTurning = true;
  frames.lastFrame = -1;
  frames.stretchFrames = 0;
  frames.pollAtFrame = pollMs;
  const double poll0 = pollMs, read0 = frames.readMs;
  const auto t0 = Clock::now();
  pointer.wheel(down);
  ++sent;
  struct Step {
    test::XTestPointer& pointer;
    bool down;
    int count;
    int& sent;
  } step{pointer, down, count, sent};
  g_timeout_add(30, +[](gpointer d) -> gboolean {
    auto* s = static_cast<Step*>(d);
    if (s->sent >= s->count) {
      ++s->sent;  // one interval after the last notch
      return G_SOURCE_REMOVE;
    }
    s->pointer.wheel(s->down);
    ++s->sent;
    return G_SOURCE_CONTINUE;
  }, &step);
  spinUntil([&] { return sent > count; });
  const double wall = ms(Clock::now() - t0);
  frames.wheelTurning = false;
  w.wallMs += wall;
  w.workMs += wall - (pollMs - poll0) - (frames.readMs - read0);
  w.notches += count;
}

// One page in this process; prints its figures as one "RESULT key=value ..." line.
int page(std::size_t movies, char** argv) {
  int gargc = 1;
  gtk_init(&gargc, &argv);
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  core::ensureScaledBinding(core::globalUiZoomProvider());
  shell::instalarTemaBase();
  ui_kit::instalarTemaDoKit();
  ui_kit::configureImageCache(ui_kit::kDecodedImageCacheImages, ui_kit::kDecodedImageCacheBytes);
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  if (const char* over = std::getenv("NARVO_BENCH_STALLS"))
    bench::LoopStallSampler::instance().start(std::max(1.0, std::atof(over)), 4);
  systemPoll = g_main_context_get_poll_func(nullptr);
  g_main_context_set_poll_func(nullptr, timedPoll);

  bench::FakeServerChild server(NARVO_FAKE_XTREAM, bench::fakeServerArgs(std::to_string(movies), "30", "40", {"user:pass"},
                                                                        {"--image-host", "--vod-categories", "20"}));
  bench::ProviderRig rig("narvo-page-scroll-bench");
  rig.createProvider({catalogue::XtreamAccount({.id = "acc", .url = server.baseUrl, .username = "user", .password = "pass"})});
  auto provider = rig.provider;
  provider->setActiveAccount("acc");
  // The lists as the loading screen leaves them.
  auto movieList = bench::runUntilDone(loaded(provider->loadMovies()));
  auto seriesList = bench::runUntilDone(loaded(provider->loadSeries()));
  if (!movieList || !seriesList) return 5;
  auto& raiz = ui_kit::ProviderScope::root();
  raiz.install(provider);
  raiz.install(std::make_shared<shell::NavegacaoDesktop>());
  raiz.install(std::make_shared<shell::AcoesDesktop>());
  raiz.install(shell::PreferenciasDesktop::carregar(*rig.prefs));

  Gtk::Window window;
  window.set_default_size(1360, 820);
  window.move(0, 0);
  ui_kit::DesktopNavigator nav(true);
  window.add(nav);
  window.show_all();
  window.present();
  spinUntil([&] { return window.has_toplevel_focus(); });
  auto construtor = [](Gtk::Widget& c, shell::SecaoDesktop s) { return frame::construirPaginaDaSecao(c, s); };
  auto* layout = new frame::LayoutDesktop(
      "pronta", [construtor] { return std::make_unique<frame::CascaDesktop>(construtor); },
      frame::LayoutDependencies{.provider = provider});
  nav.push("/", std::unique_ptr<Gtk::Widget>(layout), ui_kit::PageTransition::none);
  layout->show();
  spinUntil([&] { return layout->child() != nullptr; });
  auto* shell = dynamic_cast<frame::CascaDesktop*>(layout->child());
  spinFor(500);

  // Movies, by a click on its sidebar entry.
  test::XTestPointer pointer;
  if (!pointer.connected()) return 3;
  int sx = 0, sy = 0;
  auto* entry = ShellAccess::sidebar(*shell).entrada(shell::SecaoDesktop::filmes);
  spinUntil([&] { return entry->get_mapped(); });
  ui_kit::test::onScreen(*entry, entry->get_allocated_width() / 2, entry->get_allocated_height() / 2, sx, sy);
  pointer.move(sx, sy);
  spinFor(100);
  pointer.press(1);
  spinFor(30);
  pointer.release(1);
  spinUntil([&] { return ShellAccess::pages(*shell).pagina(shell::SecaoDesktop::filmes) != nullptr; });
  auto* grid = firstOf<browse::PosterGrid>(ShellAccess::pages(*shell).pagina(shell::SecaoDesktop::filmes));
  if (!grid) return 4;
  auto& view = grid->view();
  spinUntil([&] { return view.count() == movies && view.get_mapped(); });
  spinFor(1500);  // the first screenful of posters

  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), nullptr);
  g_signal_connect(clock, "before-paint", G_CALLBACK(phaseStarts), GINT_TO_POINTER(0));
  g_signal_connect(clock, "layout", G_CALLBACK(phaseStarts), GINT_TO_POINTER(1));
  g_signal_connect(window.gobj(), "draw", G_CALLBACK(windowDraws), nullptr);
  frames.view = &view;
  const auto run = [](int millis) { spinFor(millis); };
  auto overCards = [&] {
    ui_kit::test::onScreen(view, view.get_allocated_width() / 2, view.get_allocated_height() * 3 / 4, sx, sy);
    pointer.move(sx, sy);
    spinFor(100);
  };
  // The script: the wheel from the top, a drag to the middle and the wheel there, a drag to the
  // end and the wheel back up.
  struct Offsets {
    double afterWheel = 0, middle = 0, end = 0;
  };
  auto script = [&](Wheel& wheel) {
    Offsets o;
    overCards();
    frames.place = top;
    turnWheel(pointer, true, 150, wheel);
    spinFor(400);
    o.afterWheel = view.offset();
    frames.place = middle;
    ui_kit::test::dragScrollBar(*grid, 0.5, pointer, run);
    o.middle = view.maxOffset() > 0 ? view.offset() / view.maxOffset() : 0;
    overCards();
    turnWheel(pointer, true, 40, wheel);
    spinFor(400);
    frames.place = end;
    ui_kit::test::dragScrollBar(*grid, 1.0, pointer, run);
    spinFor(300);
    o.end = view.maxOffset() > 0 ? view.offset() / view.maxOffset() : 0;
    overCards();
    turnWheel(pointer, false, 40, wheel);
    spinFor(400);
    return o;
  };

  // The timed pass: nothing read back, so the X server draws while the loop goes on.
  const long rssBefore = bench::currentRssKb();
  const double cpu0 = cpuMs(), threadCpu0 = threadCpuMs();
  const auto wall0 = Clock::now();
  frames.watching = true;
  auto& stalls = bench::LoopStallSampler::instance();
  stalls.sampling(true);
  Wheel wheel;
  const Offsets timed = script(wheel);
  stalls.sampling(false);
  frames.watching = false;
  const double wall = ms(Clock::now() - wall0), cpu = cpuMs() - cpu0, threadCpu = threadCpuMs() - threadCpu0;
  const long rssAfter = bench::currentRssKb();
  const int wheelFrames = frames.wheelFrames;
  const double longestGap = frames.longestGap;
  const int gapPlace = frames.longestGapPlace, gapFrame = frames.longestGapFrame;
  const double gapOffset = frames.longestGapAt;
  auto gaps = frames.gaps;
  std::sort(gaps.begin(), gaps.end());
  const auto gapAt = [&](double p) { return gaps.empty() ? 0.0 : gaps[std::size_t(p * double(gaps.size() - 1))]; };
  const auto over33 = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 33; });

  // The checked pass: the same script from the top, every frame's card area read back.
  ui_kit::test::dragScrollBar(*grid, 0.0, pointer, run);
  spinFor(500);
  frames.checking = frames.watching = true;
  Wheel checkedWheel;
  const Offsets checked = script(checkedWheel);
  frames.checking = frames.watching = false;

  std::printf("RESULT items=%zu drawn_top=%d drawn_middle=%d drawn_end=%d blank_top=%d blank_middle=%d blank_end=%d "
              "fps=%.2f gap=%.2f work=%.4f rss_before=%ld rss_after=%ld rss_peak=%ld cpu=%.1f thread_cpu=%.1f wall=%.1f "
              "reads=%.1f wheel_offset=%.0f middle=%.3f end=%.4f checked_middle=%.3f checked_end=%.4f gap_p50=%.2f gap_p95=%.2f "
              "gaps_over_33=%ld gap_place=%d gap_frame=%d gap_offset=%.0f gap_poll=%.1f gap_ticks=%.1f "
              "gap_layout=%.1f gap_paint=%.1f\n",
              movies, frames.drawn[top], frames.drawn[middle], frames.drawn[end], frames.blank[top], frames.blank[middle],
              frames.blank[end], wheelFrames / (wheel.wallMs / 1000), longestGap, wheel.workMs / wheel.notches, rssBefore,
              rssAfter, bench::peakRssKb(), cpu, threadCpu, wall, frames.readMs, timed.afterWheel, timed.middle, timed.end,
              checked.middle, checked.end, gapAt(0.5), gapAt(0.95), long(over33),
              gapPlace, gapFrame, gapOffset, frames.gapPoll, frames.gapPhases[0], frames.gapPhases[1], frames.gapPhases[2]);
  std::fflush(stdout);
  if (stalls.on()) {
    std::fprintf(stderr, "longest gap: %.1f ms ending at %.1f ms (monotonic)\n", longestGap, frames.longestGapEnd);
    stalls.print(stderr);
  }
  // The server goes first: it shares this process's output, which the parent reads to its end.
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
  std::_Exit(0);  // the shell and its providers need no orderly teardown
}

// The "key=value" pairs of a child's RESULT line.
std::map<std::string, double> figuresOf(const std::string& out) {
  std::map<std::string, double> f;
  const auto at = out.find("RESULT ");
  if (at == std::string::npos) return f;
  std::string line = out.substr(at + 7, out.find('\n', at) - at - 7);
  std::size_t p = 0;
  while (p < line.size()) {
    const auto sp = line.find(' ', p);
    const std::string pair = line.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
    const auto eq = pair.find('=');
    if (eq != std::string::npos) f[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
    if (sp == std::string::npos) break;
    p = sp + 1;
  }
  return f;
}

void show(const char* name, std::map<std::string, double>& f) {
  std::printf("%s, %.0f movies\n", name, f["items"]);
  std::printf("  frames drawn top / middle / end      %6.0f / %.0f / %.0f\n", f["drawn_top"], f["drawn_middle"], f["drawn_end"]);
  std::printf("  frames without cards top/middle/end  %6.0f / %.0f / %.0f\n", f["blank_top"], f["blank_middle"], f["blank_end"]);
  std::printf("  fps while the wheel turns            %8.1f\n", f["fps"]);
  std::printf("  longest gap between frames then      %8.1f ms (p50 %.1f, p95 %.1f, %.0f over 33 ms)\n", f["gap"],
              f["gap_p50"], f["gap_p95"], f["gaps_over_33"]);
  const char* stretches[] = {"from the top", "at the middle", "up from the end"};
  std::printf("  the longest gap ended %.0f frames into the wheel %s, at %.0f px\n", f["gap_frame"],
              stretches[std::clamp(int(f["gap_place"]), 0, 2)], f["gap_offset"]);
  std::printf("  of it: in poll %.1f ms; its frame's ticks %.1f, layout %.1f, paint %.1f ms; other sources %.1f ms\n",
              f["gap_poll"], f["gap_ticks"], f["gap_layout"], f["gap_paint"],
              f["gap"] - f["gap_poll"] - f["gap_ticks"] - f["gap_layout"] - f["gap_paint"]);
  std::printf("  main-loop work per wheel notch       %8.3f ms\n", f["work"]);
  std::printf("  offsets: after the wheel %.0f px, the middle drag at %.3f, the end drag at %.4f of the range\n",
              f["wheel_offset"], f["middle"], f["end"]);
  std::printf("  RSS before / after the scroll / peak %8.0f / %.0f / %.0f kB\n", f["rss_before"], f["rss_after"], f["rss_peak"]);
  std::printf("  CPU %.0f ms (main thread %.0f ms) over %.0f ms wall, %.2f cores; pixel reads %.0f ms\n", f["cpu"],
              f["thread_cpu"], f["wall"], f["cpu"] / std::max(1.0, f["wall"]), f["reads"]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--page") return page(std::stoul(argv[2]), argv);
  const std::string movies = argc > 1 ? argv[1] : "250000";
  const std::string anchor = argc > 2 ? argv[2] : "10000";
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display with a window manager: tests/support/isolated-session.sh --wm %s\n", argv[0]);
    return 2;
  }
  // The picture cache and the settings in a folder of the run's own.
  const auto home = std::filesystem::temp_directory_path() / ("narvo-page-scroll-" + std::to_string(::getpid()));
  for (const char* v : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    std::filesystem::create_directories(home / v);
    setenv(v, (home / v).c_str(), 1);
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  int status = 0;
  // With NARVO_BENCH_STALLS=<ms> each page also reports its main-loop stretches out of poll
  // over <ms>, with stack samples (see bench/loop_stall_sampler.hpp).
  const auto pageRun = [&](const std::string& items) {
    const std::string out = bench::run({self, "--page", items}, status);
    if (std::getenv("NARVO_BENCH_STALLS")) {
      std::fprintf(stderr, "== the %s page's stalls\n", items.c_str());
      for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
        end = std::min(out.find('\n', at), out.size());
        if (out.compare(at, 7, "RESULT ") != 0) std::fprintf(stderr, "%.*s\n", int(end - at), out.c_str() + at);
      }
    }
    return figuresOf(out);
  };
  auto base = pageRun(anchor);
  auto big = pageRun(movies);
  std::filesystem::remove_all(home);
  if (base.empty() || big.empty()) {
    std::fprintf(stderr, "a page run failed (status %d)\n", status);
    return 3;
  }
  show("anchor page", base);
  show("page", big);

  bench::Goals goals;
  for (const char* place : {"top", "middle", "end"}) {
    const std::string key = std::string("blank_") + place;
    const std::string name = std::string("frames without cards, ") + place;
    goals.check(name.c_str(), big[key] == 0 && big[std::string("drawn_") + place] > 0, "0 (anchor's beside)", big[key],
                base[key], 0);
  }
  goals.check("fps while the wheel turns", big["fps"] >= 0.9 * base["fps"], ">= 0.9x the anchor", big["fps"], base["fps"],
              big["fps"] / std::max(1e-9, base["fps"]));
  goals.check("longest gap between frames (ms)", big["gap"] <= 33, "<= 33 ms", big["gap"], base["gap"],
              big["gap"] / std::max(1e-9, base["gap"]));
  goals.check("loop work per wheel notch (ms)", big["work"] <= 1.2 * base["work"], "<= 1.2x the anchor", big["work"],
              base["work"], big["work"] / std::max(1e-9, base["work"]));
  const double growth = (big["rss_after"] - big["rss_before"]) / 1024, baseGrowth = (base["rss_after"] - base["rss_before"]) / 1024;
  goals.check("RSS growth over the scroll (MB)", growth <= std::max(1.2 * baseGrowth, baseGrowth + 8), "<= 1.2x or +8 MB",
              growth, baseGrowth, growth / std::max(1e-9, baseGrowth));
  std::printf("CPU beside wall: page %.0f / %.0f ms (%.2f cores), anchor %.0f / %.0f ms (%.2f cores); CPU ratio %.2f\n",
              big["cpu"], big["wall"], big["cpu"] / std::max(1.0, big["wall"]), base["cpu"], base["wall"],
              base["cpu"] / std::max(1.0, base["wall"]), big["cpu"] / std::max(1.0, base["cpu"]));
  std::printf("peak RSS: page %.0f kB, anchor %.0f kB (ratio %.2f; the lists themselves differ)\n", big["rss_peak"],
              base["rss_peak"], big["rss_peak"] / std::max(1.0, base["rss_peak"]));
  return goals.finish();
}
