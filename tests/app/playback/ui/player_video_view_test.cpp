// PlayerVideoView under Xvfb with openbox: over a scripted live engine, which notice and
// spinner show for which address and level, the retry button (mouse and Enter), the
// placeholder, the background and the keep-awake lock on a fake screensaver; over libmpv and
// a loopback stream that stalls, the channel coming back by itself (screenshots of the spinner
// over the picture and of the error notice).
#include "app/playback/live_engine.hpp"
#include "app/playback/ui/player_video_view.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/screen_awake_lock.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/superficie_de_video.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/playback/fake_screen_saver.hpp"
#include "tests/app/playback/live_channel_player_test_access.hpp"
#include "tests/app/playback/scripted_live_engine.hpp"
#include "tests/app/playback/ui/player_video_view_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using ::narvo::test::FakeScreenSaver;
using ::narvo::test::ScriptedLiveEngine;
using VideoAccess = test::PlayerVideoViewTestAccess;
using LiveAccess = test::LiveChannelPlayerTestAccess;

constexpr const char* kChannelA = "http://127.0.0.1:9/live/u/p/1.ts";
constexpr const char* kChannelB = "http://127.0.0.1:9/live/u/p/2.ts";

// A server on 127.0.0.1 that accepts every connection and never sends a byte (nor closes).
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!ending_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) continue;
        std::lock_guard lock(guard_);
        held_.push_back(c);
      }
    });
  }
  ~SilentServer() {
    ending_ = true;
    thread_.join();
    for (int c : held_) ::close(c);
    ::close(listener_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::size_t connections() const {
    std::lock_guard lock(guard_);
    return held_.size();
  }

 private:
  int listener_ = -1, port_ = 0;
  std::atomic<bool> ending_{false};
  mutable std::mutex guard_;
  std::vector<int> held_;
  std::thread thread_;
};

// The window as drawn now. Not the helper that first drains every pending event: with a video
// playing there always is one.
void screenshot(Gtk::Widget& w, const std::string& name) {
  const char* out = std::getenv("NARVO_SCREENSHOT_DIR");
  if (!out) return;
  gdk_display_sync(gdk_display_get_default());
  GtkWidget* top = GTK_WIDGET(w.get_toplevel()->gobj());
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), 0, 0, gtk_widget_get_allocated_width(top),
                                               gtk_widget_get_allocated_height(top));
  if (!shot) return;
  gdk_pixbuf_save(shot, (std::filesystem::path(out) / (name + ".png")).c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
}

class PlayerVideoViewTest : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    view_ = std::make_unique<engine::View>(engine::Project("/tmp"));
    plugins::registerVideoOutputPlugin(*view_->registrarForPlugin(plugins::kVideoOutputPluginName));
  }
  void TearDown() override {
    if (video) {
      pagina_->remove(*video);
      delete video;
      video = nullptr;
    }
    narvo::test::runMainLoopFor(100ms);
    view_.reset();
    KitGuiTest::TearDown();
  }

  // The view over scripted engines (each new engine is `engine`), 640 x 360.
  PlayerVideoView& show(PlayerVideoViewInputs inputs, bool scripted = true, LiveEngineFactory real = {}) {
    PlayerVideoViewOptions o;
    o.engineFactory = std::move(real);
    if (scripted) {
      o.engineFactory = [this]() -> std::unique_ptr<LiveEngine> {
        auto e = std::make_unique<ScriptedLiveEngine>();
        engine = e.get();
        ++engines;
        return e;
      };
    }
    o.lifecycle = &lifecycle;
    o.keepAwake = &lock;
    o.onQuality = [this](int level) { levels.push_back(level); };
    o.placeholder = [] { return Gtk::manage(new Gtk::Label("sem canal")); };
    video = new PlayerVideoView(std::move(inputs), std::move(o));
    video->set_size_request(640, 360);
    adicionar(*video);
    return *video;
  }
  bool turn(std::function<bool()> p, std::chrono::milliseconds t = 3s) { return esperar(std::move(p), t); }

  FakeScreenSaver saver;
  ScreenAwakeLock lock;
  core::AppLifecycleNotifier lifecycle;
  std::unique_ptr<engine::View> view_;
  PlayerVideoView* video = nullptr;
  ScriptedLiveEngine* engine = nullptr;
  int engines = 0;
  std::vector<int> levels;
};

TEST_F(PlayerVideoViewTest, NoticeAndSpinnerFollowTheLevelAndTheAddress) {
  auto& v = show({kChannelA, 1.0, true, "Canal A"});
  ASSERT_TRUE(turn([&] { return engine && !engine->calls.empty(); }));
  EXPECT_TRUE(VideoAccess::spinnerShown(v));
  EXPECT_FALSE(VideoAccess::errorShown(v));

  // Reported during a turn, shown after it.
  v.showError("STALL_TIMEOUT: canal sem dados");
  EXPECT_FALSE(VideoAccess::errorText(v));
  ASSERT_TRUE(turn([&] { return VideoAccess::errorShown(v); }));
  EXPECT_FALSE(VideoAccess::spinnerShown(v)) << "the spinner hides behind the notice";
  screenshot(v, "player_video_view_error");

  // An error of channel A is not shown for channel B, before any level arrives.
  v.update({kChannelB, 1.0, true, "Canal B"});
  EXPECT_FALSE(VideoAccess::errorShown(v));
  EXPECT_EQ(VideoAccess::qualityLevel(v), 1);

  // An error of B set by a reconnect's earlier failure goes at once with level 3.
  v.showError("CODE: detail");
  ASSERT_TRUE(turn([&] { return VideoAccess::errorShown(v); }));
  engine->showPicture();
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }));
  EXPECT_FALSE(VideoAccess::errorShown(v));
  EXPECT_FALSE(VideoAccess::errorText(v));
  EXPECT_FALSE(VideoAccess::spinnerShown(v));
  EXPECT_EQ(levels.back(), 3) << "the level is passed on";

  // Playing takes the keep-awake lock; it goes with the view.
  ASSERT_TRUE(turn([&] { return lock.cookie().has_value(); }));
  pagina_->remove(*video);
  delete video;
  video = nullptr;
  ASSERT_TRUE(turn([&] { return saver.held.empty(); }));
  EXPECT_EQ(saver.calls.back(), "UnInhibit 42");
}

TEST_F(PlayerVideoViewTest, InactiveShowsNoSpinnerAndNoAddressMakesNoEngine) {
  auto& v = show({std::nullopt, 1.0, true, std::nullopt});
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(engines, 0);
  EXPECT_EQ(VideoAccess::player(v), nullptr);
  EXPECT_FALSE(VideoAccess::spinnerShown(v));
  EXPECT_NE(ui_kit::test::achar<Gtk::Label>(&v), nullptr) << "the placeholder";

  v.update({kChannelA, 1.0, false, std::nullopt});
  ASSERT_TRUE(turn([&] { return engines == 1; }));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(VideoAccess::spinnerShown(v));
}

TEST_F(PlayerVideoViewTest, RetryReopensTheChannelByMouseAndByEnter) {
  auto& v = show({kChannelA, 1.0, true, "Canal A"});
  ASSERT_TRUE(turn([&] { return engine && !engine->calls.empty(); }));
  engine->showPicture();
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }));
  auto opens = [&] { return std::count_if(engine->calls.begin(), engine->calls.end(), [](auto& c) { return c.rfind("open", 0) == 0; }); };
  const auto before = opens();

  for (const bool byMouse : {true, false}) {
    v.showError("STALL_TIMEOUT: canal sem dados");
    engine->isBuffering = true;
    engine->events.stateChanged();  // level 2: the notice stays up
    ASSERT_TRUE(turn([&] { return VideoAccess::errorShown(v); }));
    ASSERT_TRUE(turn([&] { return VideoAccess::retryButton(v)->get_mapped() && VideoAccess::retryButton(v)->get_allocated_width() > 1; }));
    const auto token = VideoAccess::reloadToken(v);
    if (byMouse) {
      clicarNoMeio(*VideoAccess::retryButton(v));
    } else {
      VideoAccess::retryButton(v)->grab_focus();
      tecla("Return");
    }
    ASSERT_TRUE(turn([&] { return VideoAccess::reloadToken(v) == token + 1; })) << (byMouse ? "mouse" : "Enter");
    EXPECT_FALSE(VideoAccess::errorShown(v));
    ASSERT_TRUE(turn([&] { return opens() == before + (byMouse ? 1 : 2); })) << "the same address, forced";
    EXPECT_EQ(engine->calls.back(), std::string("open ") + kChannelA + " UA=" + kMediaEngineUserAgent);
  }
}

TEST_F(PlayerVideoViewTest, TheBackgroundStopsTheEngineAndTheForegroundReopens) {
  auto& v = show({kChannelA, 1.0, true, std::nullopt});
  ASSERT_TRUE(turn([&] { return engine && !engine->calls.empty(); }));
  engine->showPicture();
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }));
  engine->calls.clear();
  lifecycle.setValue(core::AppLifecycle::paused);
  ASSERT_TRUE(turn([&] { return !engine->calls.empty(); }));
  EXPECT_EQ(engine->calls.front(), "stop");
  lifecycle.setValue(core::AppLifecycle::resumed);
  ASSERT_TRUE(turn([&] { return engine->calls.size() >= 3; }));
  EXPECT_EQ(engine->calls.back(), std::string("open ") + kChannelA + " UA=" + kMediaEngineUserAgent);
}

// libmpv on a TS stream from 127.0.0.1 whose first connection stalls after a few seconds of
// picture: the watchdog reopens and the channel plays again without the user. A file: address
// is refused with no retry.
TEST_F(PlayerVideoViewTest, RealEngineRecoversFromAStalledStream) {
  narvo::test::TempDir dir;
  const auto ts = narvo::test::makeTestTs(dir.path(), 30);
  ASSERT_TRUE(ts);
  std::string bytes;
  {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::atomic<int> connections{0};
  std::atomic<bool> stalling{false}, ending{false};
  narvo::test::LoopbackServer server;
  struct End {
    std::atomic<bool>& flag;
    ~End() { flag = true; }
  } end{ending};
  server.onHandler("GET", "/live/u/p/7.ts", [&](const narvo::test::RecordedRequest&) {
    narvo::test::ScriptedReply r;
    r.contentType = "video/mp2t";
    const int n = ++connections;
    // Faster than it plays; the first connection goes silent after a tenth (3 s of picture), so
    // the cache runs dry before the reader's own time-out.
    r.generate = [&, n](std::size_t offset) -> std::string {
      if (ending || offset >= bytes.size()) return {};
      if (n == 1 && offset >= bytes.size() / 10) {
        stalling = true;
        for (int i = 0; i < 1000 && !ending; ++i) std::this_thread::sleep_for(20ms);
        return {};
      }
      std::this_thread::sleep_for(20ms);
      return bytes.substr(offset, 16 * 1024);
    };
    return r;
  });

  auto& v = show({server.url("/live/u/p/7.ts"), 0.0, true, "Canal 7"}, false);
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }, 30s)) << "first picture";
  ASSERT_TRUE(turn([&] { return stalling.load(); }, 30s));
  const std::size_t atStall = levels.size();
  bool shot = false;
  std::optional<std::chrono::steady_clock::time_point> spinning;
  // The stall is seen (buffering, spinner over the last picture), then the channel is reopened
  // on a new connection and plays again.
  ASSERT_TRUE(turn([&] {
    if (!VideoAccess::spinnerShown(v)) spinning.reset();
    else if (!spinning) spinning = std::chrono::steady_clock::now();
    // Once the spinner has turned a while.
    if (!shot && spinning && std::chrono::steady_clock::now() - *spinning > 600ms) {
      shot = true;
      screenshot(v, "player_video_view_spinner");
    }
    return connections >= 2 && VideoAccess::qualityLevel(v) == 3;
  }, 60s)) << "recovered by itself; levels " << ::testing::PrintToString(levels);
  EXPECT_TRUE(shot) << "the spinner showed while the stream was stalled";
  EXPECT_NE(std::find(levels.begin() + atStall, levels.end(), 2), levels.end());
  EXPECT_FALSE(VideoAccess::errorShown(v));

  // A local file is refused at once and never retried.
  v.update({"file://" + ts->string(), 0.0, true, "Arquivo"});
  ASSERT_TRUE(turn([&] { return VideoAccess::errorShown(v); }, 10s));
  const int seen = connections;
  narvo::test::runMainLoopFor(3s);
  EXPECT_EQ(LiveAccess::quickRetries(*VideoAccess::player(v)), 0);
  EXPECT_EQ(LiveAccess::reconnects(*VideoAccess::player(v)), 0);
  EXPECT_EQ(connections.load(), seen);
  ending = true;
}


// The live picture filling a small window, a full-HD one and a full-HD one at zoom 1.5: the
// spinner keeps its 38 px (times the zoom) in the middle, the notice sits in the middle with
// its button inside the picture, and the button takes a click.
TEST_F(PlayerVideoViewTest, TheSpinnerAndTheNoticeAtEachWindowSizeAndZoom) {
  struct Case {
    int width, height;
    double zoom;
    const char* name;
  } const cases[] = {{980, 620, 1.0, "980x620"}, {1920, 1080, 1.0, "1920x1080"}, {1920, 1080, 1.5, "1920x1080_zoom15"}};
  int plainHeight = 0;
  // The kit's sheet follows the zoom through the scaled binding, as in the program.
  core::ensureScaledBinding(core::globalUiZoomProvider());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::setGlobalUiZoom(c.zoom);
    ui_kit::instalarTemaDoKit();
    janela_->resize(c.width, c.height);
    ASSERT_TRUE(turn([&] { return janela_->get_width() == c.width && janela_->get_height() == c.height; }));
    // What the program's window tells the binding on a resize.
    core::ScaledAppBinding::instanceOrNull()->handleMetricsChanged(c.width, c.height, 1.0);
    narvo::test::runMainLoopFor(100ms);
    auto& v = show({kChannelA, 1.0, true, "Canal A"});
    v.set_size_request(c.width - 80, c.height - 80);
    ASSERT_TRUE(turn([&] { return engine && !engine->calls.empty() && v.get_allocated_width() >= c.width - 80; }));
    narvo::test::runMainLoopFor(300ms);
    auto* spinner = ui_kit::test::widgetNamed(&v, "player-video-spinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(VideoAccess::spinnerShown(v));
    EXPECT_EQ(spinner->get_allocated_width(), core::scaledPx(38));
    int sx = 0, sy = 0;
    ASSERT_TRUE(spinner->translate_coordinates(v, 0, 0, sx, sy));
    EXPECT_NEAR(sx + spinner->get_allocated_width() / 2.0, v.get_allocated_width() / 2.0, 1.0);
    EXPECT_NEAR(sy + spinner->get_allocated_height() / 2.0, v.get_allocated_height() / 2.0, 1.0);
    screenshot(v, std::string("player_video_view_spinner_") + c.name);

    v.showError("STALL_TIMEOUT: canal sem dados");
    ASSERT_TRUE(turn([&] { return VideoAccess::errorShown(v) && VideoAccess::retryButton(v)->get_mapped() && VideoAccess::retryButton(v)->get_allocated_width() > 1; }));
    narvo::test::runMainLoopFor(200ms);
    Gtk::Widget& button = *VideoAccess::retryButton(v);
    int bx = 0, by = 0;
    ASSERT_TRUE(button.translate_coordinates(v, 0, 0, bx, by));
    EXPECT_NEAR(bx + button.get_allocated_width() / 2.0, v.get_allocated_width() / 2.0, 1.5);
    EXPECT_GT(by, v.get_allocated_height() / 2) << "below the middle, under the title and text";
    EXPECT_LT(by + button.get_allocated_height(), v.get_allocated_height());
    if (c.zoom == 1.0) plainHeight = button.get_allocated_height();
    else EXPECT_GE(button.get_allocated_height(), plainHeight * 1.3) << "grows with the zoom";
    screenshot(v, std::string("player_video_view_error_") + c.name);
    const auto token = VideoAccess::reloadToken(v);
    clicarNoMeio(button);
    ASSERT_TRUE(turn([&] { return VideoAccess::reloadToken(v) == token + 1 && !VideoAccess::errorShown(v); }));

    pagina_->remove(*video);
    delete video;
    video = nullptr;
    engine = nullptr;
    narvo::test::runMainLoopFor(100ms);
  }
  core::setGlobalUiZoom(1.0);
  ui_kit::instalarTemaDoKit();
}

// The libmpv engine, counting the player's opens (a reconnect inside ffmpeg makes none).
class CountingEngine : public LiveEngine {
 public:
  // When the player asked for the stream: its decisions, before the engine is slow to act on them
  // on a busy machine.
  inline static std::mutex openedGuard;
  inline static std::vector<std::chrono::steady_clock::time_point> openedAt;
  CountingEngine(std::unique_ptr<LiveEngine> inner, std::atomic<int>& opens) : inner_(std::move(inner)), opens_(opens) {}
  void setEvents(Events events) override { inner_->setEvents(std::move(events)); }
  core::Task<void> setProperty(std::string name, std::string value) override {
    return inner_->setProperty(std::move(name), std::move(value));
  }
  core::Task<void> open(std::string url, std::map<std::string, std::string> headers) override {
    ++opens_;
    {
      std::lock_guard lock(openedGuard);
      openedAt.push_back(std::chrono::steady_clock::now());
    }
    return inner_->open(std::move(url), std::move(headers));
  }
  core::Task<void> play() override { return inner_->play(); }
  core::Task<void> stop() override { return inner_->stop(); }
  void setVolume(double percent) override { inner_->setVolume(percent); }
  bool playing() const override { return inner_->playing(); }
  bool buffering() const override { return inner_->buffering(); }
  bool completed() const override { return inner_->completed(); }
  std::int64_t positionMs() const override { return inner_->positionMs(); }
  std::int64_t bufferedEndMs() const override { return inner_->bufferedEndMs(); }
  std::optional<std::int64_t> width() const override { return inner_->width(); }
  std::optional<std::int64_t> height() const override { return inner_->height(); }
  mpv_handle* core() const override { return inner_->core(); }
  void stopEvents() override { inner_->stopEvents(); }
  bool closeVideo(std::chrono::milliseconds limit) override { return inner_->closeVideo(limit); }

 private:
  std::unique_ptr<LiveEngine> inner_;
  std::atomic<int>& opens_;
};

// A live channel sent at its own pace whose connection goes silent (open, no more bytes) plays
// again, with the spinner meanwhile. The watchdog counts the stall from the last data it saw, so it
// usually reopens the channel just before ffmpeg's own 8 s read time-out reconnects inside the
// engine; the two are a second or so apart, too close to assert on a loaded machine, so the test
// prints which came first and holds the outcome the user sees.
TEST_F(PlayerVideoViewTest, ASilentLiveConnectionPlaysAgainWithTheSpinnerMeanwhile) {
  narvo::test::TempDir dir;
  const auto ts = narvo::test::makeTestTs(dir.path(), 60);
  ASSERT_TRUE(ts);
  std::string bytes;
  {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const double rate = double(bytes.size()) / 60;  // bytes a second
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  std::atomic<bool> ending{false};
  std::atomic<Clock::rep> silentSince{0};
  std::mutex guard;
  std::vector<std::pair<Clock::time_point, std::string>> opened;  // when, and the range asked for
  narvo::test::LoopbackServer server;
  struct End {
    std::atomic<bool>& flag;
    ~End() { flag = true; }
  } end{ending};
  server.onHandler("GET", "/live/u/p/9.ts", [&](const narvo::test::RecordedRequest& request) {
    int n = 0;
    {
      std::lock_guard lock(guard);
      opened.emplace_back(Clock::now(), request.header("Range"));
      n = static_cast<int>(opened.size());
    }
    narvo::test::ScriptedReply r;
    r.contentType = "video/mp2t";
    r.generatedLength = std::size_t(1) << 40;  // endless
    const auto at = Clock::now();
    // From the live position, whole packets; a second ahead, then at the picture's own rate.
    const std::size_t live = std::size_t(std::chrono::duration<double>(at - started).count() * rate) / 188 * 188;
    auto first = std::make_shared<std::optional<std::size_t>>();
    r.generate = [&, n, at, live, first](std::size_t offset) -> std::string {
      if (ending) return {};
      if (!*first) *first = offset;
      offset -= **first;
      if (n == 1 && Clock::now() - at > 4s) {
        if (!silentSince) silentSince = Clock::now().time_since_epoch().count();
        while (!ending) std::this_thread::sleep_for(10ms);
        return {};
      }
      const auto due = std::chrono::duration<double>(double(offset) / rate - 1.0);
      if (Clock::now() - at < due) std::this_thread::sleep_for(due - (Clock::now() - at));
      const std::size_t from = (live + offset) % bytes.size();
      return bytes.substr(from, std::min<std::size_t>(188 * 16, bytes.size() - from));
    };
    return r;
  });

  std::atomic<int> opens{0};
  auto& v = show({server.url("/live/u/p/9.ts"), 0.0, true, "Canal 9"}, false, [&opens]() -> std::unique_ptr<LiveEngine> {
    return std::make_unique<CountingEngine>(createMpvLiveEngine(), opens);
  });
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }, 30s)) << "first picture";
  ASSERT_TRUE(turn([&] { return silentSince.load() != 0; }, 30s));
  const Clock::time_point silent{Clock::duration(silentSince.load())};
  const std::size_t atSilence = levels.size();
  ASSERT_TRUE(turn([&] {
    std::lock_guard lock(guard);
    return opened.size() >= 2;
  }, 20s)) << "nothing reopened the channel";
  std::pair<Clock::time_point, std::string> next;
  {
    std::lock_guard lock(guard);
    next = opened[1];
  }
  const double after = std::chrono::duration<double>(next.first - silent).count();
  std::printf("silent connection: the next request %.1f s after its last byte (Range \"%s\")\n", after, next.second.c_str());
  std::optional<Clock::time_point> decided;
  {
    std::lock_guard lock(CountingEngine::openedGuard);
    for (const auto& at : CountingEngine::openedAt)
      if (at > silent) {
        decided = at;
        break;
      }
  }
  if (decided)
    std::printf("the player reopened %.1f s after the last byte, %s the reader's own reconnect\n",
                std::chrono::duration<double>(*decided - silent).count(), *decided <= next.first ? "before" : "after");
  else
    std::printf("the reader's own reconnect resumed the stream; the player did not reopen it\n");
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }, 20s)) << "plays again";
  EXPECT_NE(std::find(levels.begin() + atSilence, levels.end(), 2), levels.end()) << "the spinner showed meanwhile";
  ending = true;
}


// A live server that accepts the connection and then sends nothing: the watchdog gives the
// channel up at its first stall, so the user gets the same notice and Retry as for a refused
// channel instead of a spinner for ever; Retry asks the server again.
TEST_F(PlayerVideoViewTest, AServerThatSendsNothingAtTheOpenShowsTheNoticeAndRetry) {
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  struct Reset {
    ~Reset() { l10n::setCurrentLocalizations(nullptr); }
  } reset;
  SilentServer server;
  const auto opened = std::chrono::steady_clock::now();
  auto& v = show({server.url("/live/u/p/5.ts"), 0.0, true, "Canal 5"}, false);
  ASSERT_TRUE(turn([&] { return server.connections() >= 1; }, 10s));
  ASSERT_TRUE(turn([&] { return VideoAccess::errorShown(v); }, 30s)) << "still waiting; levels " << ::testing::PrintToString(levels);
  std::printf("a silent server's channel failed %.1f s after the open\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count());
  EXPECT_FALSE(VideoAccess::spinnerShown(v));
  auto* text = ui_kit::test::widgetNamed<Gtk::Label>(&v, "player-video-error-text");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->get_text(), "This channel is currently unavailable.") << "the refused channel's notice";
  ASSERT_TRUE(turn([&] { return VideoAccess::retryButton(v)->get_mapped() && VideoAccess::retryButton(v)->get_allocated_width() > 1; }));
  narvo::test::runMainLoopFor(300ms);  // drawn
  screenshot(v, "player_video_view_silent_server");
  const std::size_t before = server.connections();
  clicarNoMeio(*VideoAccess::retryButton(v));
  EXPECT_TRUE(turn([&] { return server.connections() > before; }, 10s)) << "Retry opens the channel again";
}

// The demo server's live channels send a real recording, so a channel shows its picture.
TEST_F(PlayerVideoViewTest, TheFakeServersLiveChannelPlaysItsRecording) {
  narvo::test::TempDir dir;
  const auto ts = narvo::test::makeTestTs(dir.path(), 8);
  ASSERT_TRUE(ts);
  std::string bytes;
  {
    std::ifstream in(*ts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  narvo::test::FakeXtreamServer server;
  server.setLiveMedia(bytes);
  EXPECT_THROW(server.setLiveMedia("not a transport stream"), std::invalid_argument);
  auto& v = show({server.baseUrl() + "/live/user/pass/10001.ts", 0.0, true, "Canal 1"}, false);
  ASSERT_TRUE(turn([&] { return VideoAccess::qualityLevel(v) == 3; }, 30s)) << "levels " << ::testing::PrintToString(levels);
  // Past the end of the recording it keeps playing: looped at its own pace.
  const auto position = [&] { return LiveAccess::engine(*VideoAccess::player(v))->positionMs(); };
  narvo::test::runMainLoopFor(10s);
  EXPECT_EQ(VideoAccess::qualityLevel(v), 3);
  EXPECT_FALSE(VideoAccess::errorShown(v));
  EXPECT_GT(position(), 0);
  screenshot(v, "player_video_view_fake_server_live");
}

}  // namespace
}  // namespace narvo::playback
