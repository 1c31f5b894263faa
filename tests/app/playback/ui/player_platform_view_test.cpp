// PlayerPlatformView under Xvfb: over the real media engine backend and video output plug-in
// it creates the player, places the surface by each fit mode and draws the subtitle line of a
// generated MKV (looked at in screenshots); over a scripted backend, the texture id rules,
// the controller exchange and the creation error.
#include "app/playback/ui/player_platform_view.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <mpv/client.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "app/core/async/main_thread.hpp"
#include "app/core/log/debug_print.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/media_engine_player_platform_test_access.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

// The picture view's parts as the window tests reach them: test support, outside the product class.
namespace narvo::playback::test {

// Hands out the view's own members, not copies: the texture id is a reference that follows later
// changes and ends with the view.
struct PlayerPlatformViewTestAccess {
  // The texture id in use; none (or negative) draws nothing.
  static const std::optional<std::int64_t>& textureId(const PlayerPlatformView& v) { return v.textureId_; }
  // The placed surface, and the subtitle overlay with the media engine backend.
  static GtkWidget* surface(const PlayerPlatformView& v) { return v.surface_; }
  // Null when the view holds no overlay; the view keeps ownership.
  static SubtitleOverlay* subtitleOverlay(const PlayerPlatformView& v) { return v.subtitles_.get(); }
  // Swaps the controller on a view already on screen, which is how the tests reach the exchange
  // without building a second window.
  static void setController(PlayerPlatformView& v, std::shared_ptr<PlayerController> c) {
    v.setController(std::move(c));
  }
};

// The subtitle overlay's text as the window tests read it: test support, outside the product class.
struct SubtitleOverlayTestAccess {
  // The text now shown ("" when none).
  static std::string shownText(const SubtitleOverlay& overlay) { return overlay.shownText(); }
};

}  // namespace narvo::playback::test

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using Access = test::PlayerPlatformViewTestAccess;
using EngineAccess = test::MediaEnginePlayerPlatformTestAccess;

// One sample with channels from 0 to 255. Dark and light each need all three channels past their
// limit, so a mid grey such as 128, 128, 128 or a pure red is neither.
struct Pixel {
  int r, g, b;
  bool dark() const { return r < 24 && g < 24 && b < 24; }
  bool light() const { return r > 200 && g > 200 && b > 200; }
};

// What the window shows now.
class Shot {
 public:
  // The sync makes the X server finish the requests already sent, so the capture does not miss
  // drawing still on its way. The capture can fail and return null, hence valid().
  explicit Shot(Gtk::Window& w) {
    gdk_display_sync(gdk_display_get_default());
    shot_ = gdk_pixbuf_get_from_window(w.get_window()->gobj(), 0, 0, w.get_width(), w.get_height());
  }
  // The capture returned a new reference, which this object owns.
  ~Shot() {
    if (shot_) g_object_unref(shot_);
  }
  bool valid() const { return shot_ != nullptr; }
  // Rows may be padded, so a row starts at y times the rowstride, not at y times the width. There
  // is no range check: the shot must be valid and x, y inside the window.
  Pixel at(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(shot_) + y * gdk_pixbuf_get_rowstride(shot_) + x * gdk_pixbuf_get_n_channels(shot_);
    return {p[0], p[1], p[2]};
  }
  // Every sampled pixel of the columns is dark.
  bool darkColumns(int x0, int x1, int height) const {
    // Samples every fifth row and every third column, with x1 and height excluded: columns 0 to 76
    // of 360 rows are 72 rows of 26 samples. An empty range counts as dark.
    for (int y = 0; y < height; y += 5)
      for (int x = x0; x < x1; x += 3)
        if (!at(x, y).dark()) return false;
    return true;
  }
  // Counts distinct colours on a 10 by 10 grid, so at most 100. Each channel keeps its top three
  // bits, which merges small differences: 200 and 223 both give 6, 224 gives 7. A flat area
  // therefore yields about one colour and a real picture several.
  std::size_t colours(int x0, int x1, int y0, int y1) const {
    std::set<std::tuple<int, int, int>> seen;
    for (int gy = 0; gy < 10; ++gy)
      for (int gx = 0; gx < 10; ++gx) {
        Pixel p = at(x0 + (x1 - x0) * gx / 10, y0 + (y1 - y0) * gy / 10);
        seen.emplace(p.r >> 5, p.g >> 5, p.b >> 5);
      }
    return seen.size();
  }
  // Looks at each pixel, unlike the sampled checks above, because thin subtitle text could slip
  // between samples. The test is a Pixel member function, and its bool adds 0 or 1.
  std::size_t count(int x0, int x1, int y0, int y1, bool (Pixel::*test)() const) const {
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (at(x, y).*test)();
    return n;
  }

 private:
  GdkPixbuf* shot_ = nullptr;
};

std::string property(mpv_handle* core, const char* name) {
  char* v = mpv_get_property_string(core, name);
  std::string s = v ? v : "<none>";
  mpv_free(v);
  return s;
}

// Holds what a window test needs and takes it apart in a fixed order. Each test installs its
// platform and creates its controller before calling show(), which passes that controller to the
// view.
class PlayerPlatformViewTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    // The preferences live in the test's own temporary folder, so nothing stored by another run
    // reaches the view.
    prefs = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
    previousPrint = core::debugPrintTarget();
    // The target captures this fixture, so TearDown must put the previous one back before the
    // fixture goes. Messages are copied because a string_view does not own its text.
    core::setDebugPrintTarget([this](std::optional<std::string_view> m, std::optional<int>) {
      if (m) printed.emplace_back(*m);
    });
  }
  // The order matters: the controller is disposed while its platform is still installed, the
  // window goes next, and the loop then runs briefly so that pending work can finish. Only
  // afterwards are the platform and the engine view, which carries the video output plug-in,
  // released. The controller may already be null when a test disposed of it itself.
  void TearDown() override {
    if (controller) wait(controller->dispose());
    window.reset();
    narvo::test::runMainLoopFor(100ms);
    controller.reset();
    PlayerPlatform::setInstance(nullptr);
    view_.reset();
    core::setDebugPrintTarget(previousPrint);
    AsyncTest::TearDown();
  }

  // The window has a fixed size and the view fills it, so window coordinates in a Shot are also
  // view coordinates. Ready calls and error codes are gathered in the fixture for the tests to
  // wait on.
  PlayerPlatformView& show(int width, int height) {
    window = std::make_unique<Gtk::Window>();
    window->move(0, 0);
    window->set_default_size(width, height);
    window->set_resizable(false);
    // Managed, so the window destroys the view; the pointer kept in the fixture is invalid once
    // the window is reset.
    auto* v = Gtk::manage(new PlayerPlatformView(
        controller, [this] { ++readyCount; }, [this](const core::PlatformException& e) { errors.push_back(e.code()); },
        viewOptions()));
    v->set_size_request(width, height);
    window->add(*v);
    window->show_all();
    view = v;
    return *v;
  }
  PlayerPlatformViewOptions viewOptions() {
    PlayerPlatformViewOptions o;
    // The task reads p from the closure, so the stored function must outlive the task. The pointer
    // does not own the preferences; the fixture does.
    o.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
    return o;
  }

  // Declared first and so destroyed last, after the preferences whose file lies in it.
  narvo::test::TempDir dir;
  std::shared_ptr<core::AppPreferences> prefs;
  std::unique_ptr<engine::View> view_;
  std::shared_ptr<PlayerController> controller;
  std::unique_ptr<Gtk::Window> window;
  PlayerPlatformView* view = nullptr;
  int readyCount = 0;
  std::vector<std::string> errors;
  std::vector<std::string> printed;
  core::DebugPrintFunction previousPrint;
};

TEST_F(PlayerPlatformViewTest, TheRealEnginesPictureFollowsEachFitWithTheSubtitleLineDrawnOverIt) {
  const auto mkv = narvo::test::makeTestMkv(dir.path(), 30, "Legenda de teste");
  ASSERT_TRUE(mkv);
  view_ = std::make_unique<engine::View>(engine::Project("/tmp"));
  // Registered before the player is created, since the picture's surface comes from this plug-in;
  // the surface count below is also asked over its channel.
  plugins::registerVideoOutputPlugin(*view_->registrarForPlugin(plugins::kVideoOutputPluginName));
  MediaEnginePlayerOptions options;
  // mpv's null output plays to no device, so the test needs no sound hardware.
  options.audioOutput = "null";
  options.pictureOptions = MediaEnginePlayerPlatform::defaultPictureOptions();
  auto engine = std::make_shared<MediaEnginePlayerPlatform>(std::move(options));
  PlayerPlatform::setInstance(engine);
  controller = PlayerController::create();

  const auto started = std::chrono::steady_clock::now();
  PlayerPlatformView& v = show(640, 360);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return readyCount == 1; }, 20s)) << ::testing::PrintToString(errors);
  std::printf("PlayerPlatformView insertion to onReady: %.1f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  ASSERT_TRUE(controller->textureId.value());
  EXPECT_EQ(Access::textureId(v), controller->textureId.value());
  ASSERT_NE(Access::surface(v), nullptr);
  ASSERT_NE(Access::subtitleOverlay(v), nullptr);
  // Nothing was stored in the preferences here, so this is the style used without any saved
  // setting.
  EXPECT_EQ(engine->subtitleStyle.value(), (std::vector<std::int64_t>{4294967295LL, 4278190080LL, 0, 0, 4294967295LL}));

  PlaylistEntry entry;
  entry.title = "Teste";
  entry.url = mkv->string();
  controller->setPlaylist({entry});
  wait(controller->open(0));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return controller->status.value() == PlayerStatus::playing; }, 20s));
  // Selects the subtitle track explicitly; the overlay's text then arrives through the main loop,
  // hence the wait.
  wait(controller->setTrack("sub", "1"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return test::SubtitleOverlayTestAccess::shownText(*Access::subtitleOverlay(v)) == "Legenda de teste"; },
      10s));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return controller->mediaInfo.value().has_value(); }, 10s));
  // A still frame for the screenshots (the subtitle lasts the whole file).
  wait(controller->pause());

  // Worked out from the 360 rows: 4:3 is 480 wide, leaving (640 - 480) / 2 = 80 on each side, and
  // 1:1 is 360 wide, leaving 140. 16:9 is exactly 640 wide, so like fill it has no bars.
  struct Fit {
    AspectRatioType fit;
    int x0, x1;  // the picture's columns in 640 x 360 (the video is 4:3)
  } fits[] = {
      {AspectRatioType::auto_, 80, 560}, {AspectRatioType::fill, 0, 640}, {AspectRatioType::a16_9, 0, 640},
      {AspectRatioType::a4_3, 80, 560},  {AspectRatioType::a1_1, 140, 500},
  };
  for (const Fit& f : fits) {
    controller->fit.setValue(f.fit);
    narvo::test::runMainLoopFor(600ms);
    // Declared outside the lambda so that the failure message can print the last count. The
    // sampled area keeps 8 pixels inside the picture's sides and ends at row 300, above the
    // subtitle box, so the box cannot add colours.
    std::size_t colours = 0;
    EXPECT_TRUE(narvo::test::runMainLoopUntil(
        [&] { return (colours = Shot(*window).colours(f.x0 + 8, f.x1 - 8, 20, 300)) >= 6; }, 10s))
        << name(f.fit) << ": only " << colours << " colours inside the picture";
    Shot shot(*window);
    ASSERT_TRUE(shot.valid());
    // Only fits with bars are checked. The 4 pixels left out on each side allow for blended edges:
    // for 4:3 the dark columns are 0 to 75 and 564 to 639.
    if (f.x0 > 0) {
      EXPECT_TRUE(shot.darkColumns(0, f.x0 - 4, 360)) << name(f.fit) << " left bar";
      EXPECT_TRUE(shot.darkColumns(f.x1 + 4, 640, 360)) << name(f.fit) << " right bar";
    }
    // The subtitle box: 6 % of 360 above the bottom, a dark box holding light text.
    const int boxBottom = 360 - 22, boxTop = boxBottom - 30;
    // The box spans rows 308 to 337, and columns 240 to 399 lie inside the picture in every fit:
    // 4800 pixels. Both counts are needed, as light pixels alone could come from the video.
    EXPECT_GT(shot.count(240, 400, boxTop, boxBottom, &Pixel::light), 40u) << name(f.fit) << " text";
    EXPECT_GT(shot.count(240, 400, boxTop, boxBottom, &Pixel::dark), 400u) << name(f.fit) << " box";
    // Pictures are saved only when the variable names a folder; the checks do not depend on it.
    if (const char* out = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(window->gobj()),
                                        std::filesystem::path(out) / ("player_platform_view_" + std::string(name(f.fit)) + ".png"));
  }

  // Disposing stops the core and keeps it, with its surface, for the next player: that one
  // gets the same surface, still realised, and draws on it.
  const auto surfaces = [&] { return wait(core::invokePlatformMethod(plugins::kVideoOutputChannel, "surfaceCount")).asInt(); };
  // Copied before the dispose, which clears the engine's id; the copy is compared with the next
  // player's id.
  const std::optional<std::int64_t> firstId = engine->textureId.value();
  mpv_handle* firstCore = EngineAccess::engineHandle(*engine);
  wait(controller->dispose());
  EXPECT_EQ(engine->textureId.value(), std::nullopt);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(surfaces(), 1);
  // The surface is hidden, not destroyed: the count above is still one.
  EXPECT_FALSE(gtk_widget_get_visible(Access::surface(v)));

  controller = PlayerController::create();
  // Back to zero so that the wait below can only be met by the second player.
  readyCount = 0;
  Access::setController(v, controller);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return readyCount == 1; }, 20s));
  EXPECT_EQ(controller->textureId.value(), firstId);
  // The same handle shows that the core was reused and not created anew.
  EXPECT_EQ(EngineAccess::engineHandle(*engine), firstCore);
  EXPECT_EQ(surfaces(), 1);
  ASSERT_NE(Access::surface(v), nullptr);
  EXPECT_TRUE(gtk_widget_get_realized(Access::surface(v)));
  // The first player had chosen track 1 and was paused, so "auto" and "no" can only be read if the
  // reused core was reset between players.
  EXPECT_EQ(property(EngineAccess::engineHandle(*engine), "sid"), "auto") << "the last player's choices are gone";
  EXPECT_EQ(property(EngineAccess::engineHandle(*engine), "pause"), "no");
  controller->setPlaylist({entry});
  wait(controller->open(0));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return controller->status.value() == PlayerStatus::playing; }, 20s));
  std::size_t colours = 0;
  // The columns are those of the 4:3 picture, 80 to 560, taken in by 8 on each side. The matching
  // id and handle do not prove that anything is drawn, so the pixels are checked again.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return (colours = Shot(*window).colours(88, 552, 20, 300)) >= 6; }, 10s))
      << "only " << colours << " colours: the kept surface does not draw the next player";
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return controller->mediaInfo.value().has_value(); }, 10s));
  wait(controller->dispose());
  // Leaves TearDown no controller to dispose a second time.
  controller.reset();
}

// Replaces the engine with a scripted backend that records calls and gives set answers. The
// backend is installed before the controller is created, and the inherited TearDown removes it.
class ScriptedViewTest : public PlayerPlatformViewTest {
 protected:
  void SetUp() override {
    PlayerPlatformViewTest::SetUp();
    PlayerPlatform::setInstance(backend);
    controller = PlayerController::create();
  }
  // Counts the create calls the backend received, including one told to fail.
  std::size_t creations() const { return backend->argumentsOf("create").size(); }
  std::shared_ptr<test::ScriptedPlayerPlatform> backend = std::make_shared<test::ScriptedPlayerPlatform>();
};

TEST_F(ScriptedViewTest, CreatesFromTheSettingsAndBindsTheTextureId) {
  // Stored before show(), since the view reads the settings when it creates the player. The
  // comma-separated text must arrive as a list of four integers.
  prefs->setString("playerConfig.subtitleSettings", "4294967295,2147483648,0,0");
  prefs->setInt("playerConfig.extensionRendererMode", 2);
  backend->textureIdAnswer = 7;
  show(320, 180);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return readyCount == 1; }, 5s));
  ASSERT_EQ(creations(), 1u);
  const engine::EncodableValue config = backend->argumentsOf("create")[0];
  // Each fallback here differs from the expected value, so a missing key fails the check instead
  // of passing by default.
  EXPECT_EQ(config.intOr("extensionRendererMode", 0), 2);
  EXPECT_EQ(config.stringOr("type", ""), "media3");
  EXPECT_FALSE(config.boolOr("enableDecoderFallback", true));
  EXPECT_TRUE(config.boolOr("useTexture", false));
  EXPECT_EQ(*config.find("subtitleStyle"), (engine::EncodableValue(engine::EncodableList{4294967295LL, 2147483648LL, 0, 0})));
  EXPECT_EQ(controller->textureId.value(), 7);
  EXPECT_EQ(Access::textureId(*view), 7);

  // Another controller without a texture id: a new player, and the exchange is printed.
  auto other = PlayerController::create();
  backend->textureIdAnswer = 8;
  // The fixture's controller is left alone for TearDown to dispose; the test has to dispose this
  // second one itself.
  Access::setController(*view, other);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return readyCount == 2; }, 5s));
  EXPECT_EQ(creations(), 2u);
  EXPECT_EQ(other->textureId.value(), 8);
  ASSERT_FALSE(printed.empty());
  // Checks the first line printed, so creating the first player must not have printed anything.
  EXPECT_NE(printed.front().find("[PlayerPlatformView]"), std::string::npos);
  // The same controller again changes nothing.
  Access::setController(*view, other);
  // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
  // unwanted creation time to show up in the counts.
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(creations(), 2u);
  EXPECT_EQ(readyCount, 2);
  wait(other->dispose());
}

TEST_F(ScriptedViewTest, AControllerWithATextureIdIsShownAtOnceAndErrorsReachOnError) {
  // Set before the view exists: the view takes the id over and reports ready without asking the
  // backend for a player.
  controller->textureId.setValue(5);
  show(320, 180);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return readyCount == 1; }, 5s));
  EXPECT_EQ(creations(), 0u);
  EXPECT_EQ(Access::textureId(*view), 5);

  // A negative id is kept by the controller; the view stays transparent.
  auto negative = PlayerController::create();
  backend->textureIdAnswer = -1;
  Access::setController(*view, negative);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return readyCount == 2; }, 5s));
  EXPECT_EQ(negative->textureId.value(), -1);
  // The two sides differ on purpose: the controller holds -1 and the player still counts as ready,
  // while the view keeps no id and draws nothing.
  EXPECT_EQ(Access::textureId(*view), std::nullopt);

  // A creation failure: the console line and onError, nothing ready.
  auto failing = PlayerController::create();
  // Fails only the next create call; the one for the last controller goes through again.
  backend->failNext("create", std::make_exception_ptr(core::PlatformException(kMediaEngineInitError, "sem GL", {})));
  Access::setController(*view, failing);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !errors.empty(); }, 5s));
  EXPECT_EQ(errors, std::vector<std::string>{kMediaEngineInitError});
  // Still the count from the negative id, so a failed creation does not report ready.
  EXPECT_EQ(readyCount, 2);
  EXPECT_EQ(printed.back(), "[PlayerPlatformView] Erro ao inicializar player nativo: sem GL");

  // No id at all: the console line only.
  auto none = PlayerController::create();
  backend->textureIdAnswer.reset();
  Access::setController(*view, none);
  // This case signals neither ready nor an error, so the wait is on the third create call, after
  // the negative and the failing one. The short run that follows lets the answer reach the view
  // before the printed line is read.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return creations() == 3; }, 5s));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(printed.back(), "[PlayerPlatformView] Falha ao inicializar player nativo: textureId nulo.");
  EXPECT_EQ(readyCount, 2);
  // Disposes the three controllers made here; the fixture's own is left to TearDown.
  for (auto* c : {&negative, &failing, &none}) wait((*c)->dispose());
}

}  // namespace
}  // namespace narvo::playback
