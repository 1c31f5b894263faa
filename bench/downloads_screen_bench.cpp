// The downloads screen's cost while four transfers run and 96 other items wait: the queue tab
// open against the same transfers with the screen closed, in one run (open, closed, open again).
// For each phase: main-thread CPU time per second (the main loop's work), row updates and list
// rebuilds per second, the longest main-loop stall, RSS. The transfers are real: the download
// engine against the fake Xtream-style server on loopback with throttled bodies.
// Needs a display: DISPLAY=:N build/bench/downloads_screen_bench [seconds-per-phase]
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/core/async/main_thread.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/library/ui/downloads_screen.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/library/downloads_screen_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using bench::Clock;
using ScreenAccess = library::test::DownloadsScreenTestAccess;

namespace {

// CPU milliseconds of the calling thread alone. Called on the main thread, it leaves out the work
// of any other thread in this process, which RUSAGE_SELF would add.
double threadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Runs the main loop for at least `d` without blocking. The 0.5 ms sleep keeps the polling from
// using a full core, which would swamp the CPU figure; it also adds about that much to any
// lateness the probe sees.
void spin(std::chrono::milliseconds d) {
  auto end = Clock::now() + d;
  while (Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(500);
}

// One phase's results. The first three are rates over the measured time; bytes is the total
// received in the phase.
struct Phase {
  double cpuMsPerS = 0, updatesPerS = 0, rebuildsPerS = 0, stallMs = 0;
  long rssKb = 0;
  std::int64_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
  // GTK is told of the program name only, so it does not try to read the seconds argument.
  int gargc = 1;
  gtk_init(&gargc, &argv);
  // gtk_init is the C call and knows nothing of gtkmm; this sets up the C++ wrappers and must come
  // before any gtkmm widget is made.
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  ui_kit::instalarTemaDoKit();
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));

  narvo::test::TempHome home;
  narvo::test::FakeXtreamServer server;
  // Four long bodies at about 1 MB/s each.
  server.setMedia(narvo::test::generatedTransportStream(400000));  // 75 MB
  // At about 1 MB/s a 75 MB body lasts some 75 s, while four phases of 8 s with their pauses take
  // under 40. A much longer phase could outlast the transfers, which the running count printed at
  // the end would show.
  server.setFault("/movie/", narvo::test::parseFakeFault("slow-body:32768:30"));
  auto prefs = bench::runUntilDone(core::AppPreferences::open(home.configHome() / "prefs.json"));
  library::DownloadStorage::instance().setChosenFolder((home.home() / "Videos").string());

  // 4 queued, 96 others (paused, failed, cancelled) in the saved list.
  std::string list = "[";
  // Builds item i for both uses: 4 to 99 go into the saved list, 0 to 3 are queued live after the
  // start.
  auto itemNumber = [&](int i) {
    library::DownloadItem d;
    d.id = "movie_" + std::to_string(1000 + i);
    d.contentType = "movie";
    d.contaId = "a";
    d.title = std::string(bench::kWords[i % bench::kWordCount]) + " " + std::to_string(i);
    d.streamUrl = server.baseUrl() + "/movie/user/pass/" + std::to_string(1000 + i) + ".mp4";
    d.fileExtension = "mp4";
    // From 4 on the states take turns: 4 is paused (4 % 3 = 1), 5 cancelled, 6 failed. The 96
    // items split into 32 of each.
    d.status = i < 4 ? library::DownloadStatus::pending
                     : (i % 3 == 0 ? library::DownloadStatus::failed
                                   : (i % 3 == 1 ? library::DownloadStatus::paused : library::DownloadStatus::cancelled));
    // The three values agree with each other: 300,000 of 1,000,000 bytes is 0.3.
    if (d.status == library::DownloadStatus::paused) {
      d.progress = 0.3;
      d.totalBytes = 1000000;
      d.downloadedBytes = 300000;
    }
    if (d.status == library::DownloadStatus::failed) d.errorMessage = "http:404";
    return d;
  };
  for (int i = 4; i < 100; ++i) list += (i > 4 ? "," : "") + itemNumber(i).toJsonText();
  // The key's last part is the account id that lastAccountId returns below. The list must be in
  // place before the provider starts.
  prefs->setString("narvo_downloads_v1_a", list + "]");

  core::HttpTransport transport(core::HttpTransport::Options{.reuseConnections = false});
  library::RangedDownloaderOptions ro;
  ro.maxParallel = [] { return 4; };
  library::RangedDownloader engine(ro);
  library::DownloadsProviderOptions po;
  po.engine = &engine;
  po.preferences = prefs.get();
  po.lastAccountId = [] { return std::optional<std::string>("a"); };
  po.streamUrlFor = [&server](const library::DownloadItem& item) -> std::optional<std::string> {
    return server.baseUrl() + "/movie/user/pass/" + item.streamId() + ".mp4";
  };
  auto provider = std::make_shared<library::DownloadsProvider>(po);
  bench::runUntilDone(provider->start());
  // The screen is built without arguments, so the provider is put in the root scope rather than
  // handed to it.
  ui_kit::ProviderScope::root().install(provider);
  // The four transfers are queued now (a saved queued item comes back paused).
  for (int i = 0; i < 4; ++i) bench::runUntilDone(provider->enqueue(itemNumber(i)));
  auto running = [&] {
    int n = 0;
    for (const auto& i : provider->items()) n += i.status == library::DownloadStatus::downloading;
    return n;
  };
  // Sums every item, the paused ones' fixed 300,000 bytes included; those cancel out because only
  // differences between two calls are used.
  auto received = [&] {
    std::int64_t n = 0;
    for (const auto& i : provider->items()) n += i.downloadedBytes.value_or(0);
    return n;
  };
  // Gives the four transfers 20 s to get going. If they do not, the states are printed and the
  // program ends with 3, as the phases would measure nothing useful.
  auto until = Clock::now() + std::chrono::seconds(20);
  while (running() < 4 && Clock::now() < until) spin(std::chrono::milliseconds(50));
  spin(std::chrono::seconds(1));
  if (running() < 4) {
    for (int i = 0; i < 4; ++i) {
      const auto& it = provider->items()[i];
      std::fprintf(stderr, "%s %s %s\n", it.id.c_str(), library::downloadStatusName(it.status),
                   it.errorMessage.value_or("").c_str());
    }
    return 3;
  }

  Gtk::Window window;
  window.set_default_size(1280, 800);
  ui_kit::DesktopNavigator nav(true);
  window.add(nav);
  window.show_all();
  library::DownloadsScreen* screen = nullptr;

  // Measures one phase of `seconds`. With `open` it pushes a new screen first and takes it away
  // afterwards, both outside the timed part, so that building and removing the page do not count.
  auto measure = [&](bool open) {
    if (open) {
      auto page = std::make_unique<library::DownloadsScreen>();
      // The navigator takes ownership of the page, so a plain pointer is kept for reading its
      // counters.
      screen = page.get();
      nav.push("/downloads", std::move(page), ui_kit::PageTransition::none);
      spin(std::chrono::milliseconds(800));  // first layout and frame
    }
    Phase p;
    // With the screen closed there is no pointer to read, and both counters stay at 0.
    const auto u0 = screen ? ScreenAccess::rowUpdates(*screen) : 0;
    const auto r0 = screen ? ScreenAccess::queueRebuilds(*screen) : 0;
    const auto b0 = received();
    bench::TimerProbe probe;
    probe.start();
    const double c0 = threadCpuMs();
    const auto t0 = Clock::now();
    spin(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Divided by the time that really passed, since spin can run past its end: 400 ms of CPU over
    // 8 s is 50 ms per second.
    p.cpuMsPerS = (threadCpuMs() - c0) / elapsed;
    probe.stop();
    p.stallMs = bench::ms(probe.longest);
    p.bytes = received() - b0;
    p.rssKb = bench::currentRssKb();
    if (screen) {
      p.updatesPerS = (ScreenAccess::rowUpdates(*screen) - u0) / elapsed;
      p.rebuildsPerS = (ScreenAccess::queueRebuilds(*screen) - r0) / elapsed;
    }
    if (open) {
      nav.popToFirst();
      // Cleared with the page gone: the next closed phase tests this pointer and must not read the
      // old screen.
      screen = nullptr;
      spin(std::chrono::milliseconds(500));
    }
    return p;
  };
  // The first page of a navigator never pops: a plain page under the screen.
  nav.push("/", std::make_unique<Gtk::Box>(), ui_kit::PageTransition::none);

  // The closed phase sits between two open ones, so a slow drift in the machine's load touches
  // both sides of the comparison.
  const Phase open1 = measure(true);
  const Phase closed = measure(false);
  const Phase open2 = measure(true);
  const Phase open3 = measure(true);
  std::printf("phase        cpu ms/s  row updates/s  rebuilds/s  longest stall ms  MB/s   RSS MB\n");
  auto line = [&](const char* name, const Phase& p) {
    std::printf("%-12s %8.2f  %13.1f  %10.2f  %16.1f  %5.2f  %7.1f\n", name, p.cpuMsPerS, p.updatesPerS, p.rebuildsPerS,
                p.stallMs, p.bytes / 1e6 / seconds, p.rssKb / 1024.0);
  };
  line("open", open1);
  line("closed", closed);
  line("open again", open2);
  line("open 3rd", open3);
  // The mean of the open phases on either side of the closed one; the third open phase is printed
  // but left out. With 60 and 64 open and 50 closed, the result is 62 / 50 = 1.24.
  const double openCpu = (open1.cpuMsPerS + open2.cpuMsPerS) / 2;
  std::printf("main-thread time open / closed: %.2fx (target at most 1.2x); still running: %d\n",
              closed.cpuMsPerS > 0 ? openCpu / closed.cpuMsPerS : 0.0, running());
  // The root scope shares ownership of the provider, which points at the engine and preferences
  // local to main. It has to let go before those are destroyed.
  ui_kit::ProviderScope::root().remove<library::DownloadsProvider>();
  return 0;
}
