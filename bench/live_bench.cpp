// The live channel view on libmpv under Xvfb (run through tests/support/isolated-session.sh):
// an endless MPEG-TS channel from 127.0.0.1 (a generated file served at its own pace from the
// live position, looped) that is cut, goes silent or is refused on command. Measured, each
// beside the mpv program opening the same channel in the same run (wall time to the first frame
// with --frames=1, minus mpv started without a file):
//  1. the connection cut: time to the new connection and back to playing (level 3), the longest
//     main-loop stall meanwhile, ten times; RSS before and after the ten;
//  2. the connection silent: the watchdog's reopen and back to playing;
//  3. every connection refused: the failure ladder's first step and back to playing;
//  and, as the stall baseline, the longest main-loop stall while the same channel just plays;
//  then the same faults on an HLS live playlist (a sliding window over looped segments), and
//  after each channel the view's removal (the engine ends off the main loop).
// During the silent fault the watchdog's inputs are printed every second.
// Run: tests/support/isolated-session.sh build/bench/live_bench [cuts]
// (NARVO_BENCH_ONLY_HLS=1 runs the HLS channel alone.)
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <malloc.h>
#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/playback/live_channel_player.hpp"
#include "app/playback/live_engine.hpp"
#include "app/playback/ui/player_video_view.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/playback/live_channel_player_test_access.hpp"
#include "tests/app/playback/ui/player_video_view_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

using namespace narvo;
using namespace std::chrono_literals;
using bench::Clock;
using bench::ms;
using VideoAccess = playback::test::PlayerVideoViewTestAccess;
using LiveAccess = playback::test::LiveChannelPlayerTestAccess;

namespace {

constexpr int kSeconds = 300;
// Whole TS packets, so a cut or a new connection starts on a packet.
constexpr std::size_t kPiece = 188 * 4;

enum class Fault { none, cut, silent, refuse };

// A channel on the loopback server with faults on command. Server threads.
class Channel {
 public:
  virtual ~Channel() = default;
  // The fault hits the connection now playing (refuse: every new one until cleared).
  virtual void fault(Fault f) = 0;
  virtual void clear() = 0;
  virtual std::optional<Clock::time_point> faultAt() const = 0;
  // Connections served so far (HLS: segments served in full).
  virtual int connections() const = 0;
  virtual void end() = 0;
};

// The channel: each connection starts at the live position and is sent at the picture's own
// rate after a one-second head start, as a live source does. Server threads.
class LiveChannel : public Channel {
 public:
  using Fault = ::Fault;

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

  void fault(Fault f) override {
    faultAt_ = 0;
    faulted_ = connections_.load();
    fault_ = f;
    if (f == Fault::refuse) faultAt_ = Clock::now().time_since_epoch().count();
  }
  void clear() override {
    fault_ = Fault::none;
    firstServed_ = connections_.load();  // older connections end
  }
  std::optional<Clock::time_point> faultAt() const override {
    const auto t = faultAt_.load();
    if (!t) return std::nullopt;
    return Clock::time_point(Clock::duration(t));
  }
  int connections() const override { return connections_; }
  ~LiveChannel() override { ending_ = true; }
  void end() override { ending_ = true; }

 private:
  std::string bytes_;
  Clock::time_point start_;
  double rate_ = 0;
  std::atomic<int> connections_{0}, faulted_{0}, firstServed_{0};
  std::atomic<Fault> fault_{Fault::none};
  std::atomic<Clock::rep> faultAt_{0};
  std::atomic<bool> ending_{false};
};


// An HLS live playlist: a sliding window of the last five segments of a generated VOD set,
// looped (a discontinuity where it starts again), the live edge moving with the wall clock.
// Faults: cut (the next segment request is dropped half way), silent (every request of the next
// 4 s, playlist and segments, gets its head and then nothing, until the fault ends; later ones
// are served), refuse (503 to everything).
class HlsChannel : public Channel {
 public:
  HlsChannel(std::vector<std::string> segments, std::vector<double> durations)
      : segments_(std::move(segments)), durations_(std::move(durations)), start_(Clock::now() - 12s) {
    for (double d : durations_) target_ = std::max(target_, d);
  }

  void serve(test::LoopbackServer& server, const std::string& dir) {
    server.onHandler("GET", dir + "/live.m3u8", [this](const test::RecordedRequest&) {
      test::ScriptedReply r = faulted();
      if (r.status != 200 || r.generate) return r;
      r.contentType = "application/vnd.apple.mpegurl";
      r.body = playlist();
      return r;
    });
    for (int seq = 0; seq < kMaxSequence; ++seq)
      server.onHandler("GET", dir + "/s" + std::to_string(seq) + ".ts", [this, seq](const test::RecordedRequest&) {
        test::ScriptedReply r = faulted();
        if (r.status != 200 || r.generate) return r;
        r.contentType = "video/mp2t";
        r.body = segments_[seq % segments_.size()];
        if (fault_ == Fault::cut) {
          fault_ = Fault::none;
          faultAt_ = Clock::now().time_since_epoch().count();
          r.cutAfter = r.body.size() / 2;
          return r;
        }
        ++served_;
        return r;
      });
  }

  void fault(Fault f) override {
    faultAt_ = 0;
    fault_ = f;
    if (f != Fault::cut) faultAt_ = Clock::now().time_since_epoch().count();
  }
  void clear() override {
    fault_ = Fault::none;
    ++generation_;  // silent requests end
  }
  std::optional<Clock::time_point> faultAt() const override {
    const auto t = faultAt_.load();
    if (!t) return std::nullopt;
    return Clock::time_point(Clock::duration(t));
  }
  int connections() const override { return served_; }
  void end() override { ending_ = true; }
  ~HlsChannel() override { ending_ = true; }

 private:
  static constexpr int kMaxSequence = 3000;

  // The reply of a request under the fault now in force (status 200 and no generator: none).
  test::ScriptedReply faulted() {
    test::ScriptedReply r;
    if (fault_ == Fault::refuse) {
      r.status = 503;
      r.body = "busy";
      r.contentType = "text/plain";
    } else if (fault_ == Fault::silent && Clock::now() - Clock::time_point(Clock::duration(faultAt_.load())) < 4s) {
      const int g = generation_;
      r.contentType = "video/mp2t";
      r.generatedLength = std::size_t(1) << 20;
      r.generate = [this, g](std::size_t) -> std::string {
        while (!ending_ && generation_ == g) std::this_thread::sleep_for(10ms);
        return {};
      };
    }
    return r;
  }

  std::string playlist() const {
    const double elapsed = ms(Clock::now() - start_) / 1000.0;
    double t = 0;
    int live = 0;  // the segment being made now: the last one listed is the one before it
    while (t + durations_[live % durations_.size()] <= elapsed) t += durations_[live++ % durations_.size()];
    const int first = std::max(0, live - 5);
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(int(std::ceil(target_))) +
                      "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    for (int seq = first; seq < live; ++seq) {
      if (seq > 0 && seq % int(segments_.size()) == 0) out += "#EXT-X-DISCONTINUITY\n";
      char line[64];
      std::snprintf(line, sizeof line, "#EXTINF:%.3f,\n", durations_[seq % durations_.size()]);
      out += line;
      out += "s" + std::to_string(seq) + ".ts\n";
    }
    return out;
  }

  std::vector<std::string> segments_;
  std::vector<double> durations_;
  Clock::time_point start_;
  double target_ = 0;
  std::atomic<Fault> fault_{Fault::none};
  std::atomic<int> served_{0}, generation_{0};
  std::atomic<Clock::rep> faultAt_{0};
  std::atomic<bool> ending_{false};
};

// The VOD set's segments and their durations, in order.
bool readHls(const std::filesystem::path& index, std::vector<std::string>& segments, std::vector<double>& durations) {
  std::ifstream in(index);
  double duration = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#EXTINF:", 0) == 0) duration = std::atof(line.c_str() + 8);
    if (line.empty() || line[0] == '#') continue;
    std::ifstream seg(index.parent_path() / line, std::ios::binary);
    segments.emplace_back(std::istreambuf_iterator<char>(seg), std::istreambuf_iterator<char>());
    durations.push_back(duration);
  }
  return !segments.empty();
}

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

// One channel in the window's live view: what plain playing costs, then each fault.
struct Run {
  Gtk::Window& window;
  Channel& channel;
  std::string url;
  double cliOpen = 0;
  int cuts = 10;
  bool tsOnly = true;  // the RSS figures and the connection counts are the TS channel's

  int level = 1;
  bool leftPlaying = false;
  playback::PlayerVideoView* video = nullptr;

  Recovery measure(Fault fault, Clock::duration limit, const std::function<void()>& during = {}) {
    Recovery r;
    const int before = channel.connections();
    leftPlaying = false;
    bench::TimerProbe probe;
    probe.start();
    channel.fault(fault);
    spinUntil([&] {
      if (during) during();
      return channel.faultAt().has_value();
    }, 20s);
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
  }

  static void print(const char* what, const Recovery& r) {
    std::printf("%-10s to new connection %7.0f ms, back to playing %7.0f ms%s, longest stall %6.1f ms\n", what,
                r.toConnection, r.toPlaying, r.leftPlaying ? " (level left 3)" : " (level stayed 3)", r.stall);
  }

  // The watchdog's inputs, once a second.
  std::function<void()> tickLog() {
    auto last = std::make_shared<Clock::time_point>(Clock::now());
    auto start = Clock::now();
    return [this, last, start] {
      if (Clock::now() - *last < 1s) return;
      *last = Clock::now();
      auto* live = VideoAccess::player(*video);
      const playback::LiveEngine* e = live ? LiveAccess::engine(*live) : nullptr;
      if (!e) return;
      auto mpvText = [&](const char* name) {
        char* v = e->core() ? mpv_get_property_string(e->core(), name) : nullptr;
        std::string text = v ? v : "-";
        mpv_free(v);
        return text;
      };
      std::printf("  t=%5.1f s position %lld ms, buffered end %lld ms, state %s, level %d | mpv paused-for-cache %s, "
                  "core-idle %s, time-pos %s, demuxer-cache-time %s\n",
                  ms(Clock::now() - start) / 1000.0, static_cast<long long>(e->positionMs()),
                  static_cast<long long>(e->bufferedEndMs()), playback::name(LiveAccess::playbackState(*live)).data(), level,
                  mpvText("paused-for-cache").c_str(), mpvText("core-idle").c_str(), mpvText("time-pos").c_str(),
                  mpvText("demuxer-cache-time").c_str());
    };
  }

  bool start(const char* label) {
    playback::PlayerVideoViewOptions options;
    options.lifecycle = &lifecycle;
    options.onQuality = [this](int l) {
      level = l;
      if (l != 3) leftPlaying = true;
    };
    const auto t0 = Clock::now();
    video = Gtk::manage(new playback::PlayerVideoView({url, 0.0, true, "bench"}, std::move(options)));
    video->set_size_request(640, 360);
    window.add(*video);
    window.show_all();
    if (!spinUntil([&] { return level == 3; }, 30s)) {
      std::printf("%s: the channel never played\n", label);
      return false;
    }
    std::printf("%s: view shown to first playing: %.0f ms\n", label, ms(Clock::now() - t0));
    spinFor(3s);
    return true;
  }

  void plain(bool rss) {
    {
      bench::TimerProbe probe;
      probe.start();
      spinFor(5s);
      probe.stop();
      std::printf("baseline: longest main-loop stall over 5 s of plain playing: %.1f ms\n", ms(probe.longest));
    }
    if (!rss) return;
    malloc_trim(0);
    const long rssPlainStart = bench::currentRssKb();
    spinFor(30s);
    malloc_trim(0);
    const long rssPlainEnd = bench::currentRssKb();
    std::printf("plain playing 30 s: RSS %ld -> %ld kB after malloc_trim (%+.2f %%)\n", rssPlainStart, rssPlainEnd,
                100.0 * (rssPlainEnd - rssPlainStart) / rssPlainStart);
  }

  void faults(bool rss) {
    // A silent connection, first, while the buffer ahead is what plain playing keeps (each cut
    // adds a reconnect's head start to it): the watchdog reopens. Its inputs are printed every
    // second.
    const auto silent = measure(Fault::silent, 90s, tickLog());
    print("silent", silent);
    std::printf("  reopen (new connection) to playing %.0f ms; target: the detection + 1.2 x %.0f = %.0f ms\n",
                silent.toPlaying - silent.toConnection, cliOpen, 1.2 * cliOpen);
    spinFor(3s);

    malloc_trim(0);
    const long rssBefore = bench::currentRssKb();
    const auto cutsStart = Clock::now();
    std::vector<double> toConn, toPlay, stalls;
    for (int i = 0; i < cuts; ++i) {
      const auto r = measure(Fault::cut, 60s);
      print("cut", r);
      toConn.push_back(r.toConnection);
      toPlay.push_back(r.toPlaying);
      stalls.push_back(r.stall);
      spinFor(3s);
    }
    const double cutsMinutes = ms(Clock::now() - cutsStart) / 60000.0;
    std::printf("cuts: median to new connection %.0f ms, to playing %.0f ms, worst %.0f ms; longest stall median %.1f ms, worst %.1f ms\n",
                median(toConn), median(toPlay), *std::max_element(toPlay.begin(), toPlay.end()), median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    if (rss) {
      const long rssAfter = bench::currentRssKb();
      malloc_trim(0);
      const long rssTrimmed = bench::currentRssKb();
      std::printf("RSS before the %d cuts %ld kB, after %ld kB (%+.1f %%), after malloc_trim %ld kB (%+.1f %%) over %.1f min\n",
                  cuts, rssBefore, rssAfter, 100.0 * (rssAfter - rssBefore) / rssBefore, rssTrimmed,
                  100.0 * (rssTrimmed - rssBefore) / rssBefore, cutsMinutes);
    }
    std::printf("target: reconnect <= delay + 1.2 x %.0f ms\n", cliOpen);

    // Every connection refused until the ladder's first step is scheduled.
    auto* player = VideoAccess::player(*video);
    const int retriesBefore = LiveAccess::quickRetries(*player), reconnectsBefore = LiveAccess::reconnects(*player);
    const auto ladder = measure(Fault::refuse, 150s, [&] {
      if (LiveAccess::reconnects(*player) > reconnectsBefore) channel.clear();
    });
    std::printf("refused:   back to playing %7.0f ms%s (quick retries before %d; reconnects %d), longest stall %.1f ms\n",
                ladder.toPlaying, ladder.leftPlaying ? " (level left 3)" : "", retriesBefore, LiveAccess::reconnects(*player),
                ladder.stall);
  }

  // The view goes: the engine's end must not block the main loop.
  void stop() {
    bench::TimerProbe probe;
    probe.start();
    const auto t0 = Clock::now();
    window.remove();
    const double removed = ms(Clock::now() - t0);
    spinFor(1500ms);
    probe.stop();
    std::printf("view removed: %.1f ms in the removal itself, longest main-loop stall over the next 1.5 s %.1f ms\n", removed,
                ms(probe.longest));
    video = nullptr;
  }

  core::AppLifecycleNotifier lifecycle;
};

int main(int argc, char** argv) {
  const int cuts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gtk_init(&argc, &argv);
  core::markMainThread();
  Gtk::Main::init_gtkmm_internals();
  ui_kit::instalarTemaDoKit();
  test::TempDir dir;
  const auto ts = test::makeTestTs(dir.path(), kSeconds);
  const auto hls = test::makeTestHls(dir.path(), 120);
  if (!ts || !hls) return 3;
  std::string bytes;
  {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> segments;
  std::vector<double> durations;
  if (!readHls(*hls, segments, durations)) return 3;
  test::LoopbackServer server;
  LiveChannel channel(std::move(bytes));
  channel.serve(server, "/live/u/p/1.ts");
  HlsChannel playlist(std::move(segments), std::move(durations));
  playlist.serve(server, "/hls/u/p/2");
  const std::string url = server.url("/live/u/p/1.ts"), hlsUrl = server.url("/hls/u/p/2/live.m3u8");

  // The mpv program on the same channels.
  std::vector<double> startup, cli, hlsCli;
  for (int i = 0; i < 3; ++i) startup.push_back(wallMs(mpvCli("")));
  for (int i = 0; i < 3; ++i) cli.push_back(wallMs(mpvCli(url)));
  for (int i = 0; i < 3; ++i) hlsCli.push_back(wallMs(mpvCli(hlsUrl)));
  const double cliStart = median(startup), cliOpen = median(cli) - cliStart, hlsOpen = median(hlsCli) - cliStart;
  std::printf("mpv started without a file: %.0f ms; mpv open to its first frame: TS %.0f ms, HLS %.0f ms (medians of 3)\n",
              cliStart, cliOpen, hlsOpen);

  engine::View view{engine::Project("/tmp")};
  plugins::registerVideoOutputPlugin(*view.registrarForPlugin(plugins::kVideoOutputPluginName));
  Gtk::Window window;
  window.set_default_size(800, 500);

  const bool onlyHls = std::getenv("NARVO_BENCH_ONLY_HLS") != nullptr;
  if (!onlyHls) {
    std::printf("== endless TS ==\n");
    Run ts{window, channel, url, cliOpen, cuts};
    if (!ts.start("TS")) return 4;
    ts.plain(true);
    ts.faults(true);
    ts.stop();
  }
  std::printf("== HLS live playlist ==\n");
  Run live{window, playlist, hlsUrl, hlsOpen, std::max(1, cuts / 3)};
  if (!live.start("HLS")) return 4;
  live.plain(false);
  live.faults(false);
  live.stop();

  channel.end();
  playlist.end();
  spinFor(300ms);
  return 0;
}
