/*
 * Checks that the video output plug-in draws an mpv core's picture in a GL area and frees its
 * render context before the core is destroyed. The tests create cores, pass their addresses over
 * the channel to make surfaces, and load a generated test picture. Screen pixels are then compared
 * with mpv's own copy of the frame, or just counted by colour. The order at the end matters
 * throughout: the surface, its view or its window goes first and the core last. Weak pointers,
 * surface counts, and thread and descriptor counts show whether something stayed behind.
 */
#include "plugins/video_output/video_output_plugin.hpp"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/media_engine/media_engine_plugin.hpp"
#include "plugins/video_output/video_surface.hpp"
#include "tests/support/channel_call.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"

using namespace narvo::engine;
using namespace narvo::plugins;
using namespace std::chrono_literals;

namespace {

// Generated by libavfilter inside mpv, so no media file is needed. The size equals the test
// window's default size, which lets screen and frame be compared pixel for pixel without scaling.
constexpr const char* kTestPicture = "av://lavfi:testsrc=size=320x240:rate=25";

struct MpvDeleter {
  // Blocks until the core has shut down, which is why surfaces that use the core must be released
  // before the owner goes out of scope or is reset.
  void operator()(mpv_handle* h) const { mpv_terminate_destroy(h); }
};
using MpvCore = std::unique_ptr<mpv_handle, MpvDeleter>;

// A core set up the way the application's player does it: rendering through the render API.
MpvCore newCore() {
  ensureMediaEngineInitialized();
  MpvCore core(mpv_create());
  // An empty owner means failure here and after a failed mpv_initialize below; callers assert on
  // it.
  if (!core) return core;
  // These options are set before mpv_initialize so that the core starts with them: software
  // decoding for the same path on any machine, and an audio output that needs no sound device.
  mpv_set_option_string(core.get(), "vo", "libmpv");
  mpv_set_option_string(core.get(), "hwdec", "no");
  mpv_set_option_string(core.get(), "ao", "null");
  if (mpv_initialize(core.get()) < 0) core.reset();
  return core;
}

// A successful return means the command was accepted, not that a frame exists, so tests go on to
// wait for the first frame. The assertion is fatal only to this helper: the calling test carries
// on after a failure.
void loadFile(mpv_handle* core, const char* url) {
  const char* cmd[] = {"loadfile", url, nullptr};
  ASSERT_GE(mpv_command(core, cmd), 0);
}

// The channel carries integers, not pointers, so the core's address travels as a 64-bit number in
// the "handle" argument.
std::int64_t address(mpv_handle* core) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(core)); }

struct Rgb {
  int r, g, b;
};

// A widget's on-screen pixels or one video frame, as RGB.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  // Pixels are stored row by row from the top. There is no range check: on an empty picture this
  // would read outside the vector, so callers test for that first.
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads the widget's area back from its GDK window. The result is an empty picture when the widget
// has no window yet or the pixels cannot be fetched, which callers see as zero colours or a size
// mismatch.
Picture onScreen(GtkWidget* widget) {
  Picture picture;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return picture;
  // Waits until the display server has handled the requests sent so far, so that the pixels read
  // below include them.
  gdk_display_sync(gdk_display_get_default());
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  // A GL area has no GDK window of its own for drawing; it shares its parent's, and its allocation
  // gives its place there.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, a.x, a.y, a.width, a.height);
  if (!shot) return picture;
  picture.width = a.width, picture.height = a.height;
  const guchar* px = gdk_pixbuf_get_pixels(shot);
  // Rows may be padded and pixels may carry an alpha byte, so both steps come from the pixbuf and
  // not from the width.
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const guchar* p = px + y * stride + x * channels;
      picture.pixels.push_back({p[0], p[1], p[2]});
    }
  g_object_unref(shot);
  return picture;
}

// mpv's own copy of the frame on display, unscaled; empty when there is none.
Picture currentVideoFrame(mpv_handle* core) {
  Picture picture;
  const char* cmd[] = {"screenshot-raw", "video", nullptr};
  mpv_node result;
  // On failure mpv leaves no result to free, so returning here skips the cleanup at the end.
  if (mpv_command_ret(core, cmd, &result) < 0) return picture;
  std::int64_t stride = 0;
  // Points into the result node, so the pixels must be copied out before the node's contents are
  // freed.
  const mpv_byte_array* data = nullptr;
  std::string format;
  if (result.format == MPV_FORMAT_NODE_MAP) {
    for (int i = 0; i < result.u.list->num; ++i) {
      std::string key = result.u.list->keys[i];
      const mpv_node& v = result.u.list->values[i];
      if (key == "w") picture.width = static_cast<int>(v.u.int64);
      if (key == "h") picture.height = static_cast<int>(v.u.int64);
      if (key == "stride") stride = v.u.int64;
      if (key == "format") format = v.u.string;
      if (key == "data") data = v.u.ba;
    }
  }
  // Four bytes per pixel in the order blue, green, red, unused; the indices below turn that round
  // into RGB.
  if (format == "bgr0" && data) {
    auto* bytes = static_cast<const std::uint8_t*>(data->data);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const std::uint8_t* p = bytes + y * stride + x * 4;
        picture.pixels.push_back({p[2], p[1], p[0]});
      }
  } else {
    // The width and height may already be filled in, so the whole picture is reset to keep size
    // and pixels consistent.
    picture = {};
  }
  mpv_free_node_contents(&result);
  return picture;
}

// Share of a 32x24 grid where the two same-sized pictures agree within a small tolerance.
double agreement(const Picture& a, const Picture& b, bool flipB = false) {
  // Pictures of different sizes, or without pixels, count as no agreement at all. The check also
  // keeps the sampling below inside both pictures.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
  int same = 0, total = 0;
  for (int gy = 0; gy < 24; ++gy)
    for (int gx = 0; gx < 32; ++gx, ++total) {
      // Samples the centre of each grid cell. At 320x240 the first point is 5,5 and the last is
      // 315,235, so the edges are never touched.
      int x = (2 * gx + 1) * a.width / 64, y = (2 * gy + 1) * a.height / 48;
      // With the flip, row 5 of the first picture is compared with row 234 of the second when the
      // height is 240.
      const Rgb &p = a.at(x, y), &q = b.at(x, flipB ? b.height - 1 - y : y);
      // All three channels must be close, which allows for small differences in colour conversion
      // between the two paths.
      if (std::abs(p.r - q.r) <= 40 && std::abs(p.g - q.g) <= 40 && std::abs(p.b - q.b) <= 40) ++same;
    }
  return static_cast<double>(same) / total;
}

// Distinct colours (3 bits a channel) on a 16x16 grid over a picture.
std::size_t distinctColours(const Picture& picture) {
  std::set<std::tuple<int, int, int>> colours;
  if (picture.pixels.empty()) return 0;
  for (int gy = 0; gy < 16; ++gy)
    for (int gx = 0; gx < 16; ++gx) {
      const Rgb& p = picture.at(picture.width * gx / 16, picture.height * gy / 16);
      // Dropping five bits leaves eight levels per channel, so near shades merge: 200 and 210 both
      // become 6. Noise in a flat fill therefore adds few colours.
      colours.emplace(p.r >> 5, p.g >> 5, p.b >> 5);
    }
  return colours.size();
}

// When used on /proc/self/fd the count includes the descriptor opened for the listing itself. It
// is there in each count, so comparisons are not affected.
int countEntries(const char* dir) {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class VideoOutputPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window_), 320, 240);
    view_ = std::make_unique<View>(Project("/tmp"));
    gtk_container_add(GTK_CONTAINER(window_), view_->widget());
    auto registrar = view_->registrarForPlugin(kVideoOutputPluginName);
    registerVideoOutputPlugin(*registrar);
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      // Recorded in order of arrival and never cleared, so a repeated event for the same surface
      // would show up as a second entry.
      if (call.method == "onFirstFrame") firstFrames_.push_back(call.arguments.intOr("id", -1));
      result->success();
    });
    gtk_widget_show_all(window_);
  }

  void TearDown() override {
    // The view goes before its window. A test may already have destroyed it, in which case this
    // does nothing.
    view_.reset();
    gtk_widget_destroy(window_);
  }

  MethodResponse invoke(const std::string& method, const EncodableValue& args = {}) {
    return narvo::test::callAndWait(channel_, method, args);
  }

  EncodableValue value(const std::string& method, const EncodableValue& args = {}) {
    return narvo::test::successValue(invoke(method, args), method);
  }

  // Creates a surface and packs it as the view's content, the way the application does.
  std::int64_t createPackedSurface(mpv_handle* core) {
    std::int64_t id = value("createSurface", EncodableMap{{"handle", address(core)}, {"width", 320.0}, {"height", 240.0}})
                          .intOr("id", -1);
    GtkWidget* area = view_->platformWidget(id);
    // Not a fatal assertion, because those need a function returning void. The id is returned even
    // without a widget, and the tests look the widget up again and assert on it.
    EXPECT_TRUE(area && GTK_IS_GL_AREA(area));
    if (!area) return id;
    view_->setContent(area);
    gtk_widget_show(area);
    return id;
  }

  bool waitForFirstFrame(std::int64_t id) {
    // Searches the events recorded so far, so it also succeeds when the event arrived before the
    // wait began.
    return narvo::test::runMainLoopUntil(
        [&] { return std::find(firstFrames_.begin(), firstFrames_.end(), id) != firstFrames_.end(); }, 30s);
  }

  std::int64_t surfaceCount() { return value("surfaceCount").asInt(); }

  GtkWidget* window_ = nullptr;
  std::unique_ptr<View> view_;
  MethodChannel channel_{BinaryMessenger::applicationEnd(), kVideoOutputChannel};
  std::vector<std::int64_t> firstFrames_;
};

}  // namespace

TEST_F(VideoOutputPluginTest, ShowsTheTestPictureAndReleasesBeforeTheCoreDies) {
  MpvCore core = newCore();
  ASSERT_TRUE(core);
  std::int64_t id = createPackedSurface(core.get());
  GtkWidget* area = view_->platformWidget(id);
  ASSERT_TRUE(area);
  // GObject sets the local pointer to null when the area goes away, which is how the release
  // further down is observed without holding a reference.
  g_object_add_weak_pointer(G_OBJECT(area), reinterpret_cast<gpointer*>(&area));
  EXPECT_EQ(surfaceCount(), 1);

  narvo::test::runMainLoopFor(200ms);
  // A flat background gives one colour and a failed capture gives none; both pass, since the point
  // is that no picture is there.
  EXPECT_LE(distinctColours(onScreen(area)), 1u) << "nothing is playing yet";
  EXPECT_TRUE(firstFrames_.empty());

  loadFile(core.get(), kTestPicture);
  ASSERT_TRUE(waitForFirstFrame(id));
  // testsrc is a rainbow of gradients; black or a flat fill gives one or two colours.
  std::size_t colours = 0;
  // The first-frame event may come before the pixels are on the screen, so the capture is repeated
  // until enough colours show. The last count is kept for the failure message.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return (colours = distinctColours(onScreen(area))) >= 12; }, 10s))
      << "only " << colours << " colours on screen";
  // Paused, the screen and mpv's copy of the current frame must be the same picture the same
  // way up (testsrc's gradient strip and counter tell a flipped picture apart).
  mpv_set_property_string(core.get(), "pause", "yes");
  // Gives the last frame time to be drawn after the pause. A running clip could advance between
  // the two captures and make them differ.
  narvo::test::runMainLoopFor(300ms);
  Picture frame = currentVideoFrame(core.get());
  ASSERT_EQ(std::make_pair(frame.width, frame.height), std::make_pair(320, 240));
  Picture shown = onScreen(area);
  ASSERT_EQ(std::make_pair(shown.width, shown.height), std::make_pair(320, 240));
  // The grid has 32 * 24 = 768 points, so at least 730 must agree. The flipped comparison below
  // may reach at most 691.
  EXPECT_GE(agreement(shown, frame), 0.95);
  EXPECT_LT(agreement(shown, frame, true), 0.9) << "the comparison itself must notice a flip";
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(window_, std::filesystem::path(dir) / "video_output_test_picture.png");

  // The doubles sent over the channel must arrive as the widget's whole-pixel size request.
  value("setSurfaceSize", EncodableMap{{"id", id}, {"width", 200.0}, {"height", 100.0}});
  int w = 0, h = 0;
  gtk_widget_get_size_request(area, &w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(200, 100));

  EXPECT_TRUE(value("releaseSurface", EncodableMap{{"id", id}}).isNull());
  EXPECT_EQ(surfaceCount(), 0);
  EXPECT_EQ(view_->platformWidget(id), nullptr);
  EXPECT_EQ(area, nullptr) << "the area should be finalised once released";
  EXPECT_EQ(firstFrames_, std::vector<std::int64_t>{id}) << "onFirstFrame fires once per surface";

  // libmpv aborts or hangs here if a render context were still alive.
  core.reset();
  narvo::test::runMainLoopFor(100ms);  // late update callbacks must find nothing to draw
}

TEST_F(VideoOutputPluginTest, CallsOnUnknownSurfacesAndBadArgumentsFail) {
  struct Case {
    const char* method;
    EncodableValue args;
    const char* code;
  };
  // None of these cases needs a core. An id that was never handed out is no_surface, while a
  // missing id, a missing handle or a null handle is already bad_args.
  const Case cases[] = {
      {"releaseSurface", EncodableMap{{"id", 42}}, "no_surface"},
      {"setSurfaceSize", EncodableMap{{"id", 42}, {"width", 10.0}, {"height", 10.0}}, "no_surface"},
      {"releaseSurface", EncodableMap{}, "bad_args"},
      {"createSurface", EncodableMap{}, "bad_args"},
      {"createSurface", EncodableMap{{"handle", 0}}, "bad_args"},
  };
  for (const auto& c : cases) EXPECT_EQ(narvo::test::errorCode(invoke(c.method, c.args)), c.code) << c.method << " " << toDebugString(c.args);
  EXPECT_TRUE(std::holds_alternative<NotImplemented>(invoke("noSuchMethod")));
  // The refused createSurface calls must not leave a surface behind.
  EXPECT_EQ(surfaceCount(), 0);
}

TEST_F(VideoOutputPluginTest, RepeatedSurfacesOnOneCoreDoNotAccumulate) {
  MpvCore core = newCore();
  ASSERT_TRUE(core);
  // The baselines are taken after the first round, not before it, because the first use of mpv and
  // GL may start threads and open descriptors that stay for the life of the process.
  int threadsAfterFirst = 0, fdsAfterFirst = 0;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::int64_t id = createPackedSurface(core.get());
    GtkWidget* area = view_->platformWidget(id);
    ASSERT_TRUE(area);
    g_object_add_weak_pointer(G_OBJECT(area), reinterpret_cast<gpointer*>(&area));
    loadFile(core.get(), kTestPicture);
    ASSERT_TRUE(waitForFirstFrame(id)) << "a fresh surface must draw again on the same core";
    value("releaseSurface", EncodableMap{{"id", id}});
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(surfaceCount(), 0);
    narvo::test::runMainLoopFor(100ms);
    if (round == 0) {
      threadsAfterFirst = countEntries("/proc/self/task");
      fdsAfterFirst = countEntries("/proc/self/fd");
    }
  }
  // A leaked render context keeps mpv's video-output thread and GL resources alive for good; a
  // demuxer still closing its file holds a descriptor for a moment, so give that a while.
  narvo::test::runMainLoopUntil([&] {
    return countEntries("/proc/self/task") <= threadsAfterFirst && countEntries("/proc/self/fd") <= fdsAfterFirst;
  }, std::chrono::seconds(5));
  EXPECT_LE(countEntries("/proc/self/task"), threadsAfterFirst);
  EXPECT_LE(countEntries("/proc/self/fd"), fdsAfterFirst);
}

TEST_F(VideoOutputPluginTest, TheViewsDeathReleasesEverySurface) {
  MpvCore core = newCore();
  ASSERT_TRUE(core);
  std::int64_t shown = createPackedSurface(core.get());
  // Created without a size and never packed into a container, so its release must not depend on
  // having been shown.
  std::int64_t unpacked = value("createSurface", EncodableMap{{"handle", address(core.get())}}).intOr("id", -1);
  GtkWidget* areas[] = {view_->platformWidget(shown), view_->platformWidget(unpacked)};
  // The loop variable must be a reference: the weak pointer stores the address it is given, and
  // that has to be the array element, not a copy that ends with the iteration.
  for (auto*& a : areas) {
    ASSERT_TRUE(a);
    g_object_add_weak_pointer(G_OBJECT(a), reinterpret_cast<gpointer*>(&a));
  }
  loadFile(core.get(), kTestPicture);
  ASSERT_TRUE(waitForFirstFrame(shown));

  // No releaseSurface call is made here; destroying the view alone must free both areas. The core
  // follows afterwards, when no render context should hold it up.
  view_.reset();
  EXPECT_EQ(areas[0], nullptr);
  EXPECT_EQ(areas[1], nullptr);
  core.reset();
}

// A player view replaced by the next one in the same window: the area moves between parents
// and takes its GL and render contexts along; in another window it starts again there; a
// window that goes frees them, so the core may go after it.
TEST_F(VideoOutputPluginTest, AnAreaMovedWithinItsWindowKeepsItsContextsAndDrawsAgain) {
  MpvCore core = newCore();
  ASSERT_TRUE(core);
  // Uses the surface class directly, without the channel, because the test needs its count of
  // render contexts made.
  auto surface = VideoSurface::create(core.get(), {}, true);
  GtkWidget* area = surface->widget();
  surface->setSizeRequest(320, 240);
  GtkWidget* first = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  view_->setContent(first);
  gtk_container_add(GTK_CONTAINER(first), area);
  gtk_widget_show_all(first);
  loadFile(core.get(), kTestPicture);
  // Waits until the area shows a real picture. Used after each move, it tells a live area from one
  // that stayed blank in its new parent.
  auto drawing = [&] {
    std::size_t colours = 0;
    return narvo::test::runMainLoopUntil([&] { return (colours = distinctColours(onScreen(area))) >= 12; }, 10s);
  };
  ASSERT_TRUE(drawing());
  EXPECT_EQ(surface->renderContextsMade(), 1);

  // The next view: the old one goes, the area is packed in the new one.
  GtkWidget* second = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Removing the area drops the old container's reference. This extra one keeps it alive until the
  // next container has taken its own.
  g_object_ref(area);
  // Taken out before the view's content is replaced, so the area does not go down with the old
  // box.
  gtk_container_remove(GTK_CONTAINER(first), area);
  EXPECT_TRUE(surface->hasRenderContext()) << "kept while the area has no parent";
  view_->setContent(second);
  gtk_container_add(GTK_CONTAINER(second), area);
  g_object_unref(area);
  gtk_widget_show_all(second);
  EXPECT_TRUE(drawing()) << "the kept contexts draw in the new parent";
  // Still one: the move must reuse the context, not quietly free it and make another.
  EXPECT_EQ(surface->renderContextsMade(), 1);

  // Another window: new contexts there.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The move below goes through the same steps as before, but the toplevel differs, so the count
  // is expected to rise from 1 to 2.
  gtk_window_set_default_size(GTK_WINDOW(other), 320, 240);
  g_object_ref(area);
  gtk_container_remove(GTK_CONTAINER(second), area);
  gtk_container_add(GTK_CONTAINER(other), area);
  g_object_unref(area);
  gtk_widget_show_all(other);
  EXPECT_TRUE(drawing());
  EXPECT_EQ(surface->renderContextsMade(), 2);

  // That window goes while the area is elsewhere: nothing is left for the core to wait on.
  g_object_ref(area);
  // The area is outside the window when that window is destroyed, so the surface has to follow the
  // window's end by itself, not through its widget's parent.
  gtk_container_remove(GTK_CONTAINER(other), area);
  gtk_widget_destroy(other);
  EXPECT_FALSE(surface->hasRenderContext());
  // The surface lets go before the last local reference is dropped and before the core is reset,
  // in keeping with the order the other tests use.
  surface->release();
  g_object_unref(area);
  core.reset();
}
