// The live channel view on libmpv under Xvfb (run through tests/support/isolated-session.sh):
// an endless MPEG-TS channel from 127.0.0.1 (a generated file served at its own pace from the
// live position, looped) that is cut, goes silent or is refused on command. Measured, each
// beside the mpv program opening the same channel in the same run (wall time to the first frame
// with --frames=1, minus mpv started without a file):
//  1. the connection cut: time to the new connection and back to playing (level 3), the longest
//     main-loop stall meanwhile, ten times; RSS before and after the ten;
//  2. the connection silent: the watchdog's reopen and back to playing;
//  3. every connection refused: the failure ladder's first step and back to playing;
//  and, as the stall baseline, the longest main-loop stall while the same channel just plays.
// Run: tests/support/isolated-session.sh build/bench/live_bench [cuts]
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/core/async/main_thread.hpp"
#include "app/playback/live_channel_player.hpp"
#include "app/playback/ui/player_video_view.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

using namespace narvo;
using namespace std::chrono_literals;
using bench::Clock;
using bench::ms;

namespace {

constexpr int kSeconds = 300;
// Whole TS packets, so a cut or a new connection starts on a packet.
constexpr std::size_t kPiece = 188 * 4;

// The channel: each connection starts at the live position and is sent at the picture's own
// rate after a one-second head start, as a live source does. Server threads.
class LiveChannel {
 public:
  enum class Fault { none, cut, silent, refuse };

  explicit LiveChannel(std::string bytes) : bytes_(std::move(bytes)), start_(Clock::now()) {
    rate_ = double(bytes_.size()) / kSeconds;
  }

  void serve(test::LoopbackServer& server, const std::string& path) {
    server.onHandler("GET", path, [this](const test::RecordedRequest&) {
      test::ScriptedReply r;
      if (fault_ == Fault::refuse) {
        r.status = 503;
        r.body = "busy";
        r.contentType = "text/plain";
        return r;
      }
      const int n = ++connections_;
      r.contentType = "video/mp2t";
      // Announced as endless, so an early end is a cut connection, not the end of the stream.
      r.generatedLength = std::size_t(1) << 40;
      const std::size_t live = std::size_t(ms(Clock::now() - start_) / 1000.0 * rate_) / 188 * 188;
      const auto opened = Clock::now();
      // A reconnect asks for a range: its first offset is this connection's start.
      auto first = std::make_shared<std::optional<std::size_t>>();
      r.generate = [this, n, live, opened, first](std::size_t offset) -> std::string {
        if (ending_ || n < firstServed_) return {};
        if (!*first) *first = offset;
        offset -= **first;
        if ((fault_ == Fault::cut || fault_ == Fault::refuse) && n == faulted_) {
          if (fault_ == Fault::cut) {
            faultAt_ = Clock::now().time_since_epoch().count();
            fault_ = Fault::none;
          }
          return {};
        }
        if (fault_ == Fault::silent && n == faulted_) {
          faultAt_ = Clock::now().time_since_epoch().count();
          while (!ending_ && n >= firstServed_) std::this_thread::sleep_for(10ms);
          return {};
        }
        const double due = (double(offset) / rate_ - 1.0) * 1000.0;
        const auto wait = std::chrono::duration<double, std::milli>(due) - (Clock::now() - opened);
        if (wait > 0ms) std::this_thread::sleep_for(wait);
        const std::size_t at = (live + offset) % bytes_.size();
        return bytes_.substr(at, std::min(kPiece, bytes_.size() - at));
      };
      return r;
    });
  }

  // The fault hits the connection now playing (refuse: every new one until cleared).
  void fault(Fault f) {
    faultAt_ = 0;
    faulted_ = connections_.load();
    fault_ = f;
    if (f == Fault::refuse) faultAt_ = Clock::now().time_since_epoch().count();
  }
  void clear() {
    fault_ = Fault::none;
    firstServed_ = connections_.load();  // older connections end
  }
  std::optional<Clock::time_point> faultAt() const {
    const auto t = faultAt_.load();
    if (!t) return std::nullopt;
    return Clock::time_point(Clock::duration(t));
  }
  int connections() const { return connections_; }
  ~LiveChannel() { ending_ = true; }
  void end() { ending_ = true; }

 private:
  std::string bytes_;
  Clock::time_point start_;
  double rate_ = 0;
  std::atomic<int> connections_{0}, faulted_{0}, firstServed_{0};
  std::atomic<Fault> fault_{Fault::none};
  std::atomic<Clock::rep> faultAt_{0};
  std::atomic<bool> ending_{false};
};

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double wallMs(const std::vector<std::string>& argv) {
  const auto t0 = Clock::now();
  bench::run(argv);
  return ms(Clock::now() - t0);
}

std::vector<std::string> mpvCli(const std::string& url) {
  std::vector<std::string> argv{"mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=gpu", "--hwdec=no"};
  if (!url.empty()) {
    argv.push_back("--frames=1");
    argv.push_back(url);
  }
  return argv;
}

bool spinUntil(const std::function<bool()>& done, Clock::duration limit) {
  const auto end = Clock::now() + limit;
  while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
  return done();
}

void spinFor(Clock::duration d) {
  spinUntil([] { return false; }, d);
}

struct Recovery {
  double toConnection = -1;  // fault to the next connection
  double toPlaying = -1;     // fault to level 3 on that connection
  double stall = -1;         // longest main-loop stall from the fault to playing
  bool leftPlaying = false;  // the level went below 3 meanwhile
};

}  // namespace

int main(int argc, char** argv) {
  const int cuts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gtk_init(&argc, &argv);
  core::markMainThread();
  Gtk::Main::init_gtkmm_internals();
  ui_kit::instalarTemaDoKit();
  test::TempDir dir;
  const auto ts = test::makeTestTs(dir.path(), kSeconds);
  if (!ts) return 3;
  std::string bytes;
  {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  test::LoopbackServer server;
  LiveChannel channel(std::move(bytes));
  channel.serve(server, "/live/u/p/1.ts");
  const std::string url = server.url("/live/u/p/1.ts");

  // The mpv program on the same channel.
  std::vector<double> startup, cli;
  for (int i = 0; i < 3; ++i) startup.push_back(wallMs(mpvCli("")));
  for (int i = 0; i < 3; ++i) cli.push_back(wallMs(mpvCli(url)));
  const double cliStart = median(startup), cliOpen = median(cli) - cliStart;
  std::printf("mpv started without a file: %.0f ms; mpv open of the channel to its first frame: %.0f ms (medians of 3)\n",
              cliStart, cliOpen);

  engine::View view{engine::Project("/tmp")};
  plugins::registerVideoOutputPlugin(*view.registrarForPlugin(plugins::kVideoOutputPluginName));
  Gtk::Window window;
  window.set_default_size(800, 500);
  int level = 1;
  bool leftPlaying = false;
  playback::PlayerVideoViewOptions options;
  core::AppLifecycleNotifier lifecycle;
  options.lifecycle = &lifecycle;
  options.onQuality = [&](int l) {
    level = l;
    if (l != 3) leftPlaying = true;
  };
  const auto t0 = Clock::now();
  auto* video = Gtk::manage(new playback::PlayerVideoView({url, 0.0, true, "bench"}, std::move(options)));
  video->set_size_request(640, 360);
  window.add(*video);
  window.show_all();
  if (!spinUntil([&] { return level == 3; }, 30s)) {
    std::printf("the channel never played\n");
    return 4;
  }
  std::printf("view shown to first playing: %.0f ms (first in the process, GL start-up included)\n", ms(Clock::now() - t0));
  spinFor(3s);

  {
    bench::TimerProbe probe;
    probe.start();
    spinFor(5s);
    probe.stop();
    std::printf("baseline: longest main-loop stall over 5 s of plain playing: %.1f ms\n", ms(probe.longest));
  }
  malloc_trim(0);
  const long rssPlainStart = bench::currentRssKb();
  spinFor(30s);
  malloc_trim(0);
  const long rssPlainEnd = bench::currentRssKb();
  std::printf("plain playing 30 s: RSS %ld -> %ld kB after malloc_trim (%+.2f %%); 30 min at that rate: %+.1f %%\n",
              rssPlainStart, rssPlainEnd, 100.0 * (rssPlainEnd - rssPlainStart) / rssPlainStart,
              100.0 * (rssPlainEnd - rssPlainStart) / rssPlainStart * 60.0);

  auto measure = [&](LiveChannel::Fault fault, Clock::duration limit, const std::function<void()>& during = {}) {
    Recovery r;
    const int before = channel.connections();
    leftPlaying = false;
    bench::TimerProbe probe;
    probe.start();
    channel.fault(fault);
    spinUntil([&] { return channel.faultAt().has_value(); }, 10s);
    const auto at = channel.faultAt().value_or(Clock::now());
    bool connected = false;
    spinUntil([&] {
      if (during) during();
      if (!connected && channel.connections() > before) {
        connected = true;
        r.toConnection = ms(Clock::now() - at);
      }
      return connected && level == 3;
    }, limit);
    if (connected && level == 3) {
      r.toPlaying = ms(Clock::now() - at);
      const bool earlier = leftPlaying;
      // The player's report of the reopen may come after the new connection: a level that
      // leaves 3 soon after means playing again only once it is back.
      leftPlaying = false;
      spinUntil([&] { return leftPlaying; }, 2s);
      if (leftPlaying && spinUntil([&] { return level == 3; }, limit)) r.toPlaying = ms(Clock::now() - at);
      r.stall = ms(probe.longest);
      r.leftPlaying = earlier || leftPlaying;
    }
    probe.stop();
    channel.clear();
    return r;
  };
  auto print = [](const char* what, const Recovery& r) {
    std::printf("%-10s to new connection %7.0f ms, back to playing %7.0f ms%s, longest stall %6.1f ms\n", what,
                r.toConnection, r.toPlaying, r.leftPlaying ? " (level left 3)" : " (level stayed 3)", r.stall);
  };

  // 1. Cut connections.
  malloc_trim(0);
  const long rssBefore = bench::currentRssKb();
  const auto cutsStart = Clock::now();
  std::vector<double> toConn, toPlay, stalls;
  for (int i = 0; i < cuts; ++i) {
    const auto r = measure(LiveChannel::Fault::cut, 60s);
    print("cut", r);
    toConn.push_back(r.toConnection);
    toPlay.push_back(r.toPlaying);
    stalls.push_back(r.stall);
    spinFor(3s);
  }
  const double cutsMinutes = ms(Clock::now() - cutsStart) / 60000.0;
  const long rssAfter = bench::currentRssKb();
  malloc_trim(0);
  const long rssTrimmed = bench::currentRssKb();
  std::printf("cuts: median to new connection %.0f ms, to playing %.0f ms, worst %.0f ms; longest stall median %.1f ms, worst %.1f ms\n",
              median(toConn), median(toPlay), *std::max_element(toPlay.begin(), toPlay.end()), median(stalls),
              *std::max_element(stalls.begin(), stalls.end()));
  std::printf("RSS before the %d cuts %ld kB, after %ld kB (%+.1f %%), after malloc_trim %ld kB (%+.1f %%) over %.1f min\n",
              cuts, rssBefore, rssAfter, 100.0 * (rssAfter - rssBefore) / rssBefore, rssTrimmed,
              100.0 * (rssTrimmed - rssBefore) / rssBefore, cutsMinutes);
  std::printf("target: reconnect <= delay + 1.2 x %.0f ms\n", cliOpen);

  // 2. A silent connection: the watchdog reopens.
  const auto silent = measure(LiveChannel::Fault::silent, 90s);
  print("silent", silent);
  std::printf("  reopen (new connection) to playing %.0f ms; target 1.2 x %.0f = %.0f ms beyond the detection\n",
              silent.toPlaying - silent.toConnection, cliOpen, 1.2 * cliOpen);
  spinFor(3s);

  // 3. Every connection refused until the ladder's first step is scheduled.
  auto* player = video->player();
  const int retriesBefore = player->quickRetries(), reconnectsBefore = player->reconnects();
  const auto ladder = measure(LiveChannel::Fault::refuse, 150s, [&] {
    if (player->reconnects() > reconnectsBefore) channel.clear();
  });
  std::printf("refused:   back to playing %7.0f ms%s (quick retries before %d; reconnects %d), longest stall %.1f ms\n",
              ladder.toPlaying, ladder.leftPlaying ? " (level left 3)" : "", retriesBefore, player->reconnects(),
              ladder.stall);

  channel.end();
  window.remove();
  spinFor(300ms);
  return 0;
}
