// The full-window player's engine under Xvfb (run through tests/support/isolated-session.sh):
//  1. open to the first picture on screen for a generated MP4 and an HLS stream served from
//     127.0.0.1, under each buffer profile, beside the mpv program: mpv's window is already up
//     and idle (--idle --force-window), the address is sent by "loadfile" over its IPC socket
//     (--input-ipc-server), with the same cache options. Both sides are timed by the same pixel
//     test: the middle row of the window, read back from the root window until a quarter of it
//     differs from its look before the load. CPU time of each side beside its wall time;
//  2. create, play and release 50 times: RSS, open descriptors, the longest main-loop stall;
//  3. position events per second against mpv's own time-pos reports;
//  4. PlayerPlatformView inserted to its onReady.
// Run: tests/support/isolated-session.sh build/bench/player_bench [runs-per-case]
// (NARVO_BENCH_ONLY_CYCLES=1 leaves out the open-time table.)
#include <epoxy/gl.h>
#include <glibmm/main.h>
#include <gtkmm/glarea.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <mpv/client.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <memory>
#include <numeric>

#include "app/core/async/main_thread.hpp"
#include "app/playback/adaptive_buffer_manager.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/player_controller.hpp"
#include "app/playback/ui/player_platform_view.hpp"
#include "bench/bench_support.hpp"
#include "bench/player_bench_support.hpp"
#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/playback/media_engine_player_platform_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

using namespace narvo;
using namespace std::chrono_literals;
using bench::Clock;
using bench::ms;
using EngineAccess = playback::test::MediaEnginePlayerPlatformTestAccess;

namespace {

bool firstFrame = false;

void spinUntil(const std::function<bool()>& done, Clock::duration limit = 30s) {
  const auto end = Clock::now() + limit;
  while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
}

std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One player view in a window: its own window, or a view added to the host window and taken
// out again (the program's case: one window for the whole run).
struct Stage {
  std::unique_ptr<Gtk::Window> window;
  Gtk::Window* host = nullptr;
  std::shared_ptr<playback::PlayerController> controller;
  playback::PlayerPlatformView* view = nullptr;
  bool ready = false;
  double readyMs = 0;

  explicit Stage(std::shared_ptr<core::AppPreferences> prefs, Gtk::Window* hostWindow = nullptr, bool surface = true)
      : host(hostWindow) {
    controller = playback::PlayerController::create();
    if (!host) {
      window = std::make_unique<Gtk::Window>();
      window->set_default_size(960, 540);
      // The left half of the screen; the mpv window for comparison takes the right half.
      window->move(0, 0);
    }
    playback::PlayerPlatformViewOptions options;
    options.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
    const auto t0 = Clock::now();
    view = Gtk::manage(new playback::PlayerPlatformView(controller, [this, t0] {
      ready = true;
      readyMs = ms(Clock::now() - t0);
    }, {}, options));
    Gtk::Window& w = host ? *host : *window;
    w.add(*view);
    w.show_all();
    // Without a video output the view has no surface to be ready with.
    spinUntil([&] { return ready; }, surface ? 30s : 100ms);
  }
  // Plays the file until mpv reports playing.
  void play(const std::filesystem::path& file) {
    playback::PlaylistEntry entry;
    entry.url = file.string();
    controller->setPlaylist({entry});
    bench::runUntilDone(controller->open(0));
    spinUntil([&] { return controller->status.value() == playback::PlayerStatus::playing; });
  }
  void release() {
    bench::runUntilDone(controller->dispose());
    if (host) {
      host->remove();
      delete view;
    }
    window.reset();
    spinUntil([] { return false; }, 30ms);
  }
};

// A second connection to the display that reads the screen back: the middle row of a window.
class ScreenRow {
 public:
  ScreenRow() : display_(XOpenDisplay(nullptr)) {}
  ~ScreenRow() {
    if (display_) XCloseDisplay(display_);
  }
  std::vector<unsigned long> grab(int x, int y, int width) const {
    std::vector<unsigned long> pixels;
    if (!display_) return pixels;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, width, 1, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int i = 0; i < width; ++i) pixels.push_back(XGetPixel(image, i, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

 private:
  Display* display_;
};

// Where a picture shows: the middle row of a 960 x 540 window whose top left is (x, y).
struct PictureArea {
  int x = 0, y = 0;
  static constexpr int kWidth = 960, kHeight = 540;
  std::vector<unsigned long> before;  // the row before the load

  void remember(const ScreenRow& screen) { before = screen.grab(x, y + kHeight / 2, kWidth); }
  // A picture is up when a quarter of the row differs from its look before the load.
  bool pictureShown(const ScreenRow& screen) const {
    const auto now = screen.grab(x, y + kHeight / 2, kWidth);
    if (now.size() != before.size() || now.empty()) return false;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((now[i] >> shift) & 255) - static_cast<int>((before[i] >> shift) & 255)) > 32) {
          ++changed;
          break;
        }
      }
    }
    return changed * 4 >= now.size();
  }
};

double cpuMsOf(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct OpenTimes {
  double pictureMs = -1, callbackMs = -1, cpuMs = -1;
};

// One window for every open, as the program has and as mpv keeps its own: a window made for
// each open would compile the picture's shaders again each time, which mpv's never does.
Gtk::Window& openWindow() {
  static Gtk::Window* host = [] {
    auto* w = new Gtk::Window();  // lives until exit
    w->set_default_size(960, 540);
    w->move(0, 0);
    return w;
  }();
  return *host;
}

// From open to the first picture on screen, the player's window already up (onReady).
OpenTimes openToPicture(std::shared_ptr<core::AppPreferences> prefs, const ScreenRow& screen, const std::string& url,
                        std::optional<playback::BufferProfile> profile, double* readyMs = nullptr) {
  Stage stage(prefs, &openWindow());
  Gtk::Window& frame = *stage.host;
  if (readyMs) *readyMs = stage.readyMs;
  auto backend = playback::PlayerPlatform::instance();
  if (profile)
    bench::runUntilDone(backend->setPlayerOption("bufferConfig", engine::EncodableValue(playback::toConfigMap(*profile))));
  PictureArea area;
  frame.get_window()->get_origin(area.x, area.y);
  spinUntil([] { return false; }, 100ms);
  area.remember(screen);
  playback::PlaylistEntry entry;
  entry.title = "bench";
  entry.url = url;
  stage.controller->setPlaylist({entry});
  firstFrame = false;
  OpenTimes times;
  // The screen is read on a thread of its own, as it is for mpv: reading it on this thread
  // would hold up the loop that draws the picture.
  std::atomic<bool> shown{false}, stop{false};
  std::atomic<double> shownMs{-1}, shownCpu{-1};
  const double cpu0 = cpuMsOf(CLOCK_PROCESS_CPUTIME_ID);
  const auto t0 = Clock::now();
  std::thread watcher([&] {
    while (!stop && Clock::now() - t0 < 30s) {
      if (area.pictureShown(screen)) {
        shownMs = ms(Clock::now() - t0);
        shownCpu = cpuMsOf(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        shown = true;
        g_main_context_wakeup(nullptr);
        return;
      }
      g_usleep(200);
    }
  });
  core::detach(stage.controller->open(0), "bench open");
  // A timer wakes the loop now and then, so the end is seen without a busy wait.
  const guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto end = t0 + 30s;
  while (Clock::now() < end) {
    g_main_context_iteration(nullptr, TRUE);
    if (firstFrame && times.callbackMs < 0) times.callbackMs = ms(Clock::now() - t0);
    // The output's own report may come after the picture: waited for, for the table.
    if (shown && (times.callbackMs >= 0 || Clock::now() - t0 > 5s)) break;
  }
  g_source_remove(tick);
  stop = true;
  watcher.join();
  times.pictureMs = shownMs;
  times.cpuMs = shownCpu;
  stage.release();
  return times;
}

// The mpv program with its window up and idle, driven over its IPC socket.
class MpvWindow {
 public:
  MpvWindow(const std::filesystem::path& socketPath, std::optional<playback::BufferProfile> profile, int x, int y) {
    area.x = x;
    area.y = y;
    // --gpu-sw: under a software GL (Xvfb) mpv otherwise refuses the output. No on-screen
    // controller: its idle screen would draw over the window.
    std::vector<std::string> argv{"mpv", "--no-config", "--idle=yes", "--force-window=yes", "--osc=no",
                                  "--load-scripts=no", "--input-ipc-server=" + socketPath.string(), "--ao=null",
                                  "--vo=gpu", "--gpu-sw", "--hwdec=no", "--demuxer-max-bytes=33554432",
                                  "--demuxer-max-back-bytes=33554432", "--msg-level=all=error",
                                  "--geometry=960x540+" + std::to_string(x) + "+" + std::to_string(y)};
    if (profile) {
      for (const auto& [name, value] : playback::bufferConfigToEngineOptions(playback::toConfigMap(*profile)))
        argv.push_back("--" + name + "=" + value);
    }
    child_ = std::make_unique<test::ChildProcess>(argv);
    const auto end = Clock::now() + 20s;
    while (fd_ < 0 && Clock::now() < end && child_->running()) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) fd_ = fd;
      else ::close(fd), g_usleep(10000);
    }
    // Up when its video output is configured, and then one more moment for the first idle draw.
    while (fd_ >= 0 && Clock::now() < end && request(R"(["get_property","vo-configured"])").find("\"data\":true") == std::string::npos)
      g_usleep(20000);
    g_usleep(300000);
  }
  ~MpvWindow() {
    if (fd_ >= 0) ::close(fd_);
    child_->terminate();
    child_->waitFor(5s);
  }
  bool up() const { return fd_ >= 0; }
  pid_t pid() const { return child_->pid(); }

  // Sends one command and returns its reply line (events in between are skipped).
  std::string request(const std::string& command) {
    const int id = ++lastId_;
    const std::string line = R"({"command":)" + command + R"(,"request_id":)" + std::to_string(id) + "}\n";
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    const std::string tag = "\"request_id\":" + std::to_string(id);
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
      for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
        std::string reply = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        if (reply.find(tag) != std::string::npos) return reply;
      }
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return {};
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
    return {};
  }
  // Sends a command without waiting for its reply: its reply is read with the next request's.
  void send(const std::string& command) {
    const std::string line = R"({"command":)" + command + "}\n";
    [[maybe_unused]] auto n = ::write(fd_, line.data(), line.size());
  }

  PictureArea area;

 private:
  std::unique_ptr<test::ChildProcess> child_;
  int fd_ = -1;
  int lastId_ = 0;
  std::string pending_;
};

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// From "loadfile" to the first picture on screen in the idle mpv window; then back to idle.
OpenTimes mpvToPicture(MpvWindow& mpv, const ScreenRow& screen, const std::string& url) {
  mpv.request(R"(["stop"])");
  g_usleep(200000);
  mpv.area.remember(screen);
  clockid_t clock{};
  const bool cpuKnown = ::clock_getcpuclockid(mpv.pid(), &clock) == 0;
  const double cpu0 = cpuKnown ? cpuMsOf(clock) : 0;
  OpenTimes times;
  const auto t0 = Clock::now();
  mpv.send("[\"loadfile\"," + quoted(url) + ",\"replace\"]");
  const auto end = t0 + 30s;
  while (Clock::now() < end) {
    if (mpv.area.pictureShown(screen)) {
      times.pictureMs = ms(Clock::now() - t0);
      if (cpuKnown) times.cpuMs = cpuMsOf(clock) - cpu0;
      break;
    }
    g_usleep(200);
  }
  mpv.request(R"(["stop"])");
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The screen is read back on a thread of its own connection to the display.
  XInitThreads();
  gtk_init(&argc, &argv);
  core::markMainThread();
  Gtk::Main::init_gtkmm_internals();
  test::TempDir dir;
  auto prefs = bench::runUntilDone(core::AppPreferences::open(dir.path() / "preferences.json"));

  bench::PlayerBenchEngine output(firstFrame);
  const auto& engine = output.backend();

  const auto mp4 = test::makeTestMp4(dir.path(), 20);
  const auto hls = test::makeTestHls(dir.path(), 20);
  if (!mp4 || !hls) return 3;
  test::LoopbackServer server;
  test::ScriptedReply file;
  file.file = *mp4;
  file.ranged = true;
  file.contentType = "video/mp4";
  server.on("GET", "/movie/1.mp4", file);
  for (const auto& e : std::filesystem::directory_iterator(hls->parent_path())) {
    test::ScriptedReply r;
    r.file = e.path();
    r.contentType = e.path().extension() == ".m3u8" ? "application/vnd.apple.mpegurl" : "video/mp2t";
    server.on("GET", "/hls/" + e.path().filename().string(), r);
  }

  const bool onlyCycles = std::getenv("NARVO_BENCH_ONLY_CYCLES") != nullptr;
  // 1. open to the first picture on screen, against an idle mpv window sent the same address.
  std::printf("%-6s %-13s %10s %10s %7s %10s %10s %9s %12s\n", "source", "profile", "narvo ms", "mpv ms", "ratio",
              "narvo CPU", "mpv CPU", "CPU ratio", "onFirstFrame");
  bench::Goals goals;
  ScreenRow screen;
  double readyMs = 0;
  openToPicture(prefs, screen, server.url("/movie/1.mp4"), std::nullopt, &readyMs);  // warm-up
  if (!onlyCycles) for (const auto& [label, url] : {std::pair<std::string, std::string>{"mp4", server.url("/movie/1.mp4")},
                                   {"hls", server.url("/hls/index.m3u8")}}) {
    for (auto profile : {playback::BufferProfile::fast, playback::BufferProfile::normal, playback::BufferProfile::conservative}) {
      const std::string name = label + " " + playback::toString(profile) + " first picture (ms)";
      MpvWindow mpv(dir.path() / "mpv.socket", profile, PictureArea::kWidth, 0);
      if (!mpv.up()) {
        goals.check(name.c_str(), false, "mpv window up", 0, 0, 0);
        continue;
      }
      mpvToPicture(mpv, screen, url);  // its first load of this address
      std::vector<double> ours, cli, oursCpu, cliCpu, callback;
      int failures = 0;
      for (int i = 0; i < runs; ++i) {
        const OpenTimes a = openToPicture(prefs, screen, url, profile);
        const OpenTimes b = mpvToPicture(mpv, screen, url);
        if (a.pictureMs < 0 || b.pictureMs < 0) {
          ++failures;
          continue;
        }
        ours.push_back(a.pictureMs), cli.push_back(b.pictureMs), oursCpu.push_back(a.cpuMs), cliCpu.push_back(b.cpuMs);
        callback.push_back(a.callbackMs);
      }
      const double a = median(ours), b = median(cli), ca = median(oursCpu), cb = median(cliCpu);
      const bool measured = !ours.empty() && b > 0;
      if (measured) goals.check(name.c_str(), a <= 1.2 * b, "<= 1.2x mpv", a, b, a / b);
      else goals.check(name.c_str(), false, "measured both", a, b, 0);
      std::printf("%-6s %-13s %10.1f %10.1f %7.2f %10.1f %10.1f %9.2f %12.1f%s\n", label.c_str(),
                  playback::toString(profile).c_str(), a, b, measured ? a / b : 0, ca, cb, cb > 0 ? ca / cb : 0,
                  median(callback), failures ? " (runs with no picture on one side: not counted)" : "");
    }
  }

  if (!onlyCycles) openWindow().hide();

  // 2. 50 create / play / release cycles: in one window (the program's case), and with a new
  //    window each time (every window draws through a GL context of its own once it holds a
  //    GL area).
  Gtk::Window host;
  host.set_default_size(960, 540);
  //    Baselines in the same run: one window with a new core and surface for every player (the
  //    core kept for the next player is the program's case), and no video output at all.
  enum class Variant { oneWindow, oneWindowNoReuse, newWindows, noVideo };
  for (const Variant variant : {Variant::oneWindow, Variant::oneWindowNoReuse, Variant::newWindows, Variant::noVideo}) {
    const bool newWindows = variant == Variant::newWindows;
    std::shared_ptr<playback::MediaEnginePlayerPlatform> headless;
    if (variant == Variant::noVideo || variant == Variant::oneWindowNoReuse) {
      bench::runUntilDone(engine->dispose());
      playback::MediaEnginePlayerOptions o;
      o.audioOutput = "null";
      if (variant == Variant::noVideo) {
        o.videoOutput = "null";
      } else {
        o.pictureOptions = playback::MediaEnginePlayerPlatform::defaultPictureOptions();
        o.reuseCore = false;
      }
      headless = std::make_shared<playback::MediaEnginePlayerPlatform>(std::move(o));
      playback::PlayerPlatform::setInstance(headless);
    }
    bench::TimerProbe probe;
    long rss5 = 0, trimmed5 = 0;
    std::size_t fd5 = 0;
    std::vector<double> stalls;
    // The longest stall of each step: view and player made (to onReady), load to playing, one
    // second of plain playing, release.
    std::vector<double> made, loaded, playing, released;
    auto phase = [&](std::vector<double>& into, Clock::duration& worst) {
      into.push_back(ms(probe.longest));
      worst = std::max(worst, probe.longest);
      probe.longest = {};
    };
    for (int i = 1; i <= 50; ++i) {
      Clock::duration worst{};
      probe.longest = {};
      probe.start();
      {
        Stage stage(prefs, newWindows ? nullptr : &host, variant != Variant::noVideo);
        phase(made, worst);
        stage.play(*mp4);
        phase(loaded, worst);
        spinUntil([] { return false; }, 1s);
        phase(playing, worst);
        stage.release();
        phase(released, worst);
      }
      probe.stop();
      probe.longest = worst;
      stalls.push_back(ms(probe.longest));
      if (i == 5) {
        rss5 = bench::currentRssKb();
        ::malloc_trim(0);
        trimmed5 = bench::currentRssKb();
        fd5 = openDescriptors();
      }
    }
    const long rss50 = bench::currentRssKb();
    ::malloc_trim(0);
    const long trimmed50 = bench::currentRssKb();
    std::printf("50 cycles, %s: RSS after 5 %ld kB, after 50 %ld kB (%+.1f %%); after malloc_trim %ld -> %ld kB (%+.1f %%); "
                "descriptors %zu -> %zu\n",
                variant == Variant::oneWindow          ? "one window, core and surface kept for the next player"
                : variant == Variant::oneWindowNoReuse ? "one window, a new core and surface each (baseline)"
                : newWindows                           ? "a new window each"
                                                       : "one window, no video output (vo null, baseline)",
                rss5, rss50, 100.0 * (rss50 - rss5) / std::max(1L, rss5),
                trimmed5, trimmed50, 100.0 * (trimmed50 - trimmed5) / std::max(1L, trimmed5), fd5, openDescriptors());
    std::printf("  longest main-loop stall per cycle: first %.1f ms, median of the rest %.1f ms, worst of the rest %.1f ms\n",
                stalls.front(), median({stalls.begin() + 1, stalls.end()}), *std::max_element(stalls.begin() + 1, stalls.end()));
    auto rest = [](const std::vector<double>& v) { return median({v.begin() + 1, v.end()}); };
    std::printf("  by step (medians of cycles 2-50): view and player made %.1f ms, load to playing %.1f ms, "
                "1 s of plain playing %.1f ms, release %.1f ms\n",
                rest(made), rest(loaded), rest(playing), rest(released));
    if (headless) {
      bench::runUntilDone(headless->dispose());
      playback::PlayerPlatform::setInstance(engine);
    }
  }
  // Baseline: a bare GL area of the same size in the same window, cleared at 25 frames a
  // second for 3 s: what GTK's GL drawing alone costs the main loop under this GL.
  {
    auto* area = Gtk::manage(new Gtk::GLArea());
    area->signal_render().connect([](const Glib::RefPtr<Gdk::GLContext>&) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      return true;
    }, false);
    bench::TimerProbe probe;
    probe.start();
    host.add(*area);
    host.show_all();
    spinUntil([&] { return area->get_realized(); });
    spinUntil([] { return false; }, 200ms);
    probe.stop();
    const double first = ms(probe.longest);
    std::vector<double> frames;
    auto tick = Glib::signal_timeout().connect([&] { area->queue_render(); return true; }, 40);
    for (int i = 0; i < 15; ++i) {
      probe.longest = {};
      probe.start();
      spinUntil([] { return false; }, 200ms);
      probe.stop();
      frames.push_back(ms(probe.longest));
    }
    tick.disconnect();
    host.remove();
    std::printf("bare GL area, 25 frames/s: longest stall while it first shows %.1f ms; longest per 200 ms while drawing: median %.1f ms, worst %.1f ms\n",
                first, median(frames), *std::max_element(frames.begin(), frames.end()));
  }
  host.hide();

  // 3. position events against mpv's time-pos reports over 4 s.
  {
    Stage stage(prefs);
    stage.play(*mp4);
    int positions = 0;
    auto id = stage.controller->position.addListener([&] { ++positions; });
    mpv_handle* h = EngineAccess::engineHandle(*engine);
    mpv_handle* watcher = mpv_create_client(h, "bench");
    mpv_observe_property(watcher, 1, "time-pos", MPV_FORMAT_DOUBLE);
    int reports = 0;
    const auto end = Clock::now() + 4s;
    while (Clock::now() < end) {
      g_main_context_iteration(nullptr, FALSE);
      while (mpv_event* e = mpv_wait_event(watcher, 0)) {
        if (e->event_id == MPV_EVENT_NONE) break;
        if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) ++reports;
      }
      g_usleep(500);
    }
    stage.controller->position.removeListener(id);
    mpv_destroy(watcher);
    std::printf("position events: %.1f per second; mpv time-pos reports: %.1f per second\n", positions / 4.0, reports / 4.0);
    stage.release();
  }

  // 4. insertion to onReady.
  std::vector<double> readies;
  for (int i = 0; i < runs; ++i) readies.push_back(Stage(prefs).readyMs), bench::runUntilDone(engine->dispose());
  std::printf("PlayerPlatformView inserted to onReady: %.1f ms (median of %d; first run %.1f ms)\n", median(readies), runs, readyMs);
  playback::PlayerPlatform::setInstance(nullptr);
  return goals.finish();
}
