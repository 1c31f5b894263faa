/*
 * Runs the window manager plug-in against a real window manager and checks that what the
 * application asks for is what it reads back. Calls and events share one channel, wrapped by a
 * helper class that keeps the event names in order of arrival. The window manager applies most
 * requests some time after the call's reply, so tests wait for an event or poll the state before
 * checking it. The fixture waits until the window is shown and focused and then clears the events,
 * so each test starts with an empty list. Several expectations rely on a 1920x1080 screen.
 */
#include "plugins/window_manager/window_manager_plugin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "tests/support/channel_call.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"

using namespace narvo::engine;
using namespace std::chrono_literals;
using narvo::plugins::kWindowManagerChannel;
using narvo::plugins::kWindowManagerPluginName;
using narvo::test::errorCode;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;

namespace {

struct Bounds {
  double x, y, width, height;
  // Compares the doubles exactly, which suits the whole-pixel positions and sizes used in these
  // tests.
  bool operator==(const Bounds&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << b.x << "," << b.y << " " << b.width << "x" << b.height;
}

// Plays the application: calls methods on the channel and records the events it is sent.
class Application {
 public:
  Application() {
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      // An event without a name is stored as "?", so it stays in the list but matches none of the
      // names the tests wait for.
      if (call.method == "onEvent") events_.push_back(call.arguments.stringOr("eventName", "?"));
      result->success();
    });
  }

  MethodResponse call(const std::string& method, const EncodableValue& args = {}) {
    // The wait is long enough for animated calls, whose reply comes only when the animation has
    // ended.
    return narvo::test::callAndWait(channel_, method, args, 5s);
  }

  // The value of a call that must succeed.
  EncodableValue value(const std::string& method, const EncodableValue& args = {}) {
    return narvo::test::successValue(call(method, args), method);
  }

  // Fails the test and returns false when the reply is not a boolean, so the value is never read
  // with the wrong type.
  bool flag(const std::string& method) {
    EncodableValue v = value(method);
    EXPECT_TRUE(v.is<bool>()) << method;
    return v.is<bool>() && v.asBool();
  }

  Bounds bounds() {
    EncodableValue v = value("getBounds");
    // Missing fields become -1, so an incomplete reply does not equal the bounds a test expects.
    return {v.doubleOr("x", -1), v.doubleOr("y", -1), v.doubleOr("width", -1), v.doubleOr("height", -1)};
  }

  bool waitForBounds(const Bounds& expected) {
    // Asks the plug-in again on each poll, because the window manager may move or resize the
    // window after the setter has replied.
    return runMainLoopUntil([&] { return bounds() == expected; }, 3s);
  }

  int count(const std::string& event) const { return int(std::count(events_.begin(), events_.end(), event)); }
  bool waitForEvent(const std::string& event, int times = 1) {
    // Counts events since the last clearEvents, so one that has already arrived ends the wait at
    // once. Clear first when a fresh event is needed.
    return runMainLoopUntil([&] { return count(event) >= times; }, 5s);
  }
  void clearEvents() { events_.clear(); }
  const std::vector<std::string>& events() const { return events_; }

 private:
  MethodChannel channel_{BinaryMessenger::applicationEnd(), kWindowManagerChannel};
  std::vector<std::string> events_;
};

// A shown, managed window holding a view with the plug-in registered.
class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // Clears the pointer when the window is destroyed from elsewhere. Tests use this to see the
    // window go, and TearDown uses it to avoid destroying the window twice.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<WindowManagerTest*>(self)->window_ = nullptr;
                     }), this);
    gtk_window_set_default_size(window_, 640, 480);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    narvo::plugins::registerWindowManagerPlugin(*view_.registrarForPlugin(kWindowManagerPluginName));
    // Called once the view sits in the window, since without a window the plug-in answers
    // no_window, and before the window is shown, so the wait below can rely on the focus event.
    app_.value("ensureInitialized");
    gtk_widget_show_all(GTK_WIDGET(window_));
    // Openbox focuses new windows: once that has happened the window is mapped and framed.
    ASSERT_TRUE(app_.waitForEvent("focus"));
    // Lets late events from mapping and placing the window arrive before the list is cleared.
    runMainLoopFor(300ms);
    app_.clearEvents();
  }

  void TearDown() override {
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  // The window frame's outer size, decorations included.
  std::pair<int, int> frameSize() {
    // The frame comes from the window manager, so this is meaningful only once the window is
    // mapped and framed.
    GdkRectangle r;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window_)), &r);
    return {r.width, r.height};
  }

  View view_{Project("/tmp")};
  GtkWindow* window_ = nullptr;
  Application app_;
};

// One step of a sequence: the calls are made in order, and the bounds must then be reached.
struct BoundsCase {
  const char* name;
  std::vector<std::pair<const char*, EncodableMap>> calls;
  Bounds expected;
};

TEST_F(WindowManagerTest, SettersAreReadBackThroughGetBounds) {
  const Bounds start = app_.bounds();
  // The cases share one window and build on each other, so their order matters: "setPosition keeps
  // the size" expects the 700x500 set just before it. A minimum of 450x350 lifts a request for
  // 200x100, and a minimum of zero removes that limit. The ratio of 2.0 stays in force for the
  // last case, where a width of 600 gives a height of 600 / 2.0 = 300 and not the 500 asked for.
  const BoundsCase cases[] = {
      {"setBounds", {{"setBounds", {{"x", 100}, {"y", 120}, {"width", 500.0}, {"height", 400.0}}}}, {100, 120, 500, 400}},
      {"setBounds animated",
       {{"setBounds", {{"x", 300.0}, {"y", 200.0}, {"width", 700.0}, {"height", 500.0}, {"animate", true}}}},
       {300, 200, 700, 500}},
      {"setPosition keeps the size", {{"setPosition", {{"x", 40.0}, {"y", 60.0}}}}, {40, 60, 700, 500}},
      {"setPosition animated", {{"setPosition", {{"x", 400.0}, {"y", 300.0}, {"animate", true}}}}, {400, 300, 700, 500}},
      {"setSize keeps the position", {{"setSize", {{"width", 800.0}, {"height", 600.0}}}}, {400, 300, 800, 600}},
      {"setSize animated", {{"setSize", {{"width", 520.0}, {"height", 390.0}, {"animate", true}}}}, {400, 300, 520, 390}},
      {"setSize below the minimum",
       {{"setMinimumSize", {{"width", 450.0}, {"height", 350.0}}}, {"setSize", {{"width", 200.0}, {"height", 100.0}}}},
       {400, 300, 450, 350}},
      {"minimum size cleared",
       {{"setMinimumSize", {{"width", 0.0}, {"height", 0.0}}}, {"setSize", {{"width", 300.0}, {"height", 200.0}}}},
       {400, 300, 300, 200}},
      {"aspect ratio",
       {{"setAspectRatio", {{"aspectRatio", 2.0}}}, {"setSize", {{"width", 600.0}, {"height", 300.0}}}},
       {400, 300, 600, 300}},
      {"aspect ratio wins over the asked height",
       {{"setSize", {{"width", 600.0}, {"height", 500.0}}}},
       {400, 300, 600, 300}},
  };
  ASSERT_NE(start.width, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [method, args] : c.calls) app_.value(method, args);
    EXPECT_TRUE(app_.waitForBounds(c.expected)) << "now " << app_.bounds() << ", expected " << c.expected;
  }
}

TEST_F(WindowManagerTest, AnimationStepsOverTimeAndRepliesWhenDone) {
  app_.value("setBounds", EncodableMap{{"x", 100.0}, {"y", 100.0}, {"width", 400.0}, {"height", 300.0}});
  ASSERT_TRUE(app_.waitForBounds({100, 100, 400, 300}));
  // Events still under way from the first setBounds would otherwise be counted as steps of the
  // animation.
  runMainLoopFor(400ms);
  app_.clearEvents();

  auto started = std::chrono::steady_clock::now();
  app_.value("setBounds",
             EncodableMap{{"x", 500.0}, {"y", 400.0}, {"width", 800.0}, {"height", 500.0}, {"animate", true}});
  // The call returns when the reply arrives, so the time taken covers the whole animation. The
  // bounds are wide to allow for a slow machine.
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 1500ms);
  // A plain jump would not produce several of these; three or more show that the position changed
  // in steps.
  EXPECT_GE(app_.count("move"), 3) << "the window should pass through in-between places";
  EXPECT_GE(app_.count("resize"), 3);
  EXPECT_TRUE(app_.waitForBounds({500, 400, 800, 500}));

  // Without "animate" the window jumps: one reply right away.
  started = std::chrono::steady_clock::now();
  app_.value("setPosition", EncodableMap{{"x", 20.0}, {"y", 30.0}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
}

TEST_F(WindowManagerTest, BurstOfMovesSettlesIntoOneMoved) {
  for (int i = 1; i <= 4; ++i) {
    // The window goes to x = 130, 160, 190 and 220. Waiting for each "move" keeps the window
    // manager from merging two steps into one, which the exact count below depends on.
    app_.value("setPosition", EncodableMap{{"x", 100.0 + 30 * i}, {"y", 100.0}});
    ASSERT_TRUE(app_.waitForEvent("move", i));
  }
  EXPECT_EQ(app_.count("moved"), 0) << "reported before the burst was over";
  ASSERT_TRUE(app_.waitForEvent("moved"));
  // Long enough for a second "moved" to show up if the burst were reported more than once.
  runMainLoopFor(600ms);
  EXPECT_EQ(app_.count("move"), 4);
  EXPECT_EQ(app_.count("moved"), 1);
  EXPECT_EQ(app_.count("resized"), 0) << "the size never changed";
}

TEST_F(WindowManagerTest, CenterUsesTheWorkArea) {
  app_.value("setSize", EncodableMap{{"width", 600.0}, {"height", 400.0}});
  // Only the width is polled; the pause after it lets the remaining changes settle before the
  // frame is measured.
  ASSERT_TRUE(runMainLoopUntil([&] { return app_.bounds().width == 600; }, 3s));
  runMainLoopFor(200ms);
  app_.value("center");
  auto [w, h] = frameSize();
  // The frame is centred, not just the content, so the decorations enter into the position: a
  // frame of 610x430 would go to 655,325. The reported size remains that of the content. The sum
  // takes the work area to be the full screen.
  EXPECT_TRUE(app_.waitForBounds({double((1920 - w) / 2), double((1080 - h) / 2), 600, 400})) << app_.bounds();
}

TEST_F(WindowManagerTest, MaximizeAndUnmaximize) {
  EXPECT_FALSE(app_.flag("isMaximized"));
  app_.value("maximize");
  // The state changes only when the window manager has acted, so the flag is read after the event
  // and not straight after the call.
  ASSERT_TRUE(app_.waitForEvent("maximize"));
  EXPECT_TRUE(app_.flag("isMaximized"));
  app_.value("unmaximize");
  ASSERT_TRUE(app_.waitForEvent("unmaximize"));
  EXPECT_FALSE(app_.flag("isMaximized"));
}

TEST_F(WindowManagerTest, FullScreenCoversTheScreen) {
  app_.value("setFullScreen", EncodableMap{{"isFullScreen", true}});
  ASSERT_TRUE(app_.waitForEvent("enter-full-screen"));
  EXPECT_TRUE(app_.flag("isFullScreen"));
  // Full screen has no frame, so the bounds must equal the screen exactly.
  EXPECT_TRUE(app_.waitForBounds({0, 0, 1920, 1080}));
  app_.value("setFullScreen", EncodableMap{{"isFullScreen", false}});
  ASSERT_TRUE(app_.waitForEvent("leave-full-screen"));
  EXPECT_FALSE(app_.flag("isFullScreen"));
}

TEST_F(WindowManagerTest, MinimizeAndRestore) {
  app_.value("minimize");
  // As with maximising, the event marks the point from which the flag can be relied on.
  ASSERT_TRUE(app_.waitForEvent("minimize"));
  EXPECT_TRUE(app_.flag("isMinimized"));
  app_.value("restore");
  ASSERT_TRUE(app_.waitForEvent("restore"));
  EXPECT_FALSE(app_.flag("isMinimized"));
}

TEST_F(WindowManagerTest, AlwaysOnTop) {
  EXPECT_FALSE(app_.flag("isAlwaysOnTop"));
  app_.value("setAlwaysOnTop", EncodableMap{{"isAlwaysOnTop", true}});
  // No event is awaited for this state, so the flag itself is polled until the window manager has
  // applied it.
  EXPECT_TRUE(runMainLoopUntil([&] { return app_.flag("isAlwaysOnTop"); }, 3s));
  app_.value("setAlwaysOnTop", EncodableMap{{"isAlwaysOnTop", false}});
  EXPECT_TRUE(runMainLoopUntil([&] { return !app_.flag("isAlwaysOnTop"); }, 3s));
}

TEST_F(WindowManagerTest, HideShowAndFocus) {
  EXPECT_TRUE(app_.flag("isVisible"));
  EXPECT_TRUE(app_.flag("isFocused"));
  app_.value("hide");
  // Visibility changes with the call itself, while the loss of focus is reported later as an
  // event.
  EXPECT_FALSE(app_.flag("isVisible"));
  ASSERT_TRUE(app_.waitForEvent("blur"));
  app_.value("show");
  EXPECT_TRUE(app_.flag("isVisible"));

  // Another window takes the focus; "focus" brings it back.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(other);
  // The other window must really have the focus first, or the "focus" call would have nothing to
  // bring back.
  ASSERT_TRUE(runMainLoopUntil([&] { return gtk_window_is_active(GTK_WINDOW(other)); }, 5s));
  EXPECT_FALSE(app_.flag("isFocused"));
  // Showing the window again may already have caused a "focus" event, which would satisfy the wait
  // below too early.
  app_.clearEvents();
  app_.value("focus");
  ASSERT_TRUE(app_.waitForEvent("focus"));
  EXPECT_TRUE(app_.flag("isFocused"));
  gtk_widget_destroy(other);
}

TEST_F(WindowManagerTest, PreventCloseTurnsTheCloseRequestIntoAnEvent) {
  app_.value("setPreventClose", EncodableMap{{"isPreventClose", true}});
  // Asks for the close as a title bar button would. GTK handles the request later from the main
  // loop, hence the waits after both calls.
  gtk_window_close(window_);
  ASSERT_TRUE(app_.waitForEvent("close"));
  // Gives the window time to go if the request were not held back.
  runMainLoopFor(200ms);
  ASSERT_NE(window_, nullptr) << "the window closed although closing was prevented";
  EXPECT_TRUE(app_.flag("isVisible"));

  app_.value("setPreventClose", EncodableMap{{"isPreventClose", false}});
  gtk_window_close(window_);
  ASSERT_TRUE(runMainLoopUntil([&] { return window_ == nullptr; }, 3s));
  // Still the one event from the first attempt: with prevention off, the window closes without
  // sending "close".
  EXPECT_EQ(app_.count("close"), 1);
  // The channel still answers after the window has gone, but with an error code.
  EXPECT_EQ(errorCode(app_.call("isVisible")), "no_window");
}

TEST_F(WindowManagerTest, DestroyEndsTheWindow) {
  // Prevention is on, yet "destroy" must end the window anyway: it applies to close requests only.
  app_.value("setPreventClose", EncodableMap{{"isPreventClose", true}});
  app_.value("destroy");
  EXPECT_TRUE(runMainLoopUntil([&] { return window_ == nullptr; }, 3s));
}

TEST_F(WindowManagerTest, TitleAndBackgroundAreShown) {
  // The dash is outside ASCII, so this also checks that the title keeps its UTF-8 text.
  app_.value("setTitle", EncodableMap{{"title", "Narvo — test"}});
  EXPECT_STREQ(gtk_window_get_title(window_), "Narvo — test");

  app_.value("setBounds", EncodableMap{{"x", 200.0}, {"y", 150.0}, {"width", 480.0}, {"height", 320.0}});
  ASSERT_TRUE(app_.waitForBounds({200, 150, 480, 320}));
  // Components run from 0 to 1 and are scaled to bytes: 0.2 * 255 = 51, 0.6 * 255 = 153, and 1.0
  // gives 255.
  app_.value("setBackgroundColor", EncodableMap{{"red", 0.2}, {"green", 0.6}, {"blue", 1.0}, {"alpha", 1.0}});
  runMainLoopFor(300ms);

  int cx, cy;
  // The origin is that of the content without decorations, in screen coordinates. Adding 240,160
  // gives the middle of the 480x320 window.
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window_)), &cx, &cy);
  guint8 r = 0, g = 0, b = 0;
  ASSERT_TRUE(narvo::test::screenPixel(cx + 240, cy + 160, r, g, b));
  EXPECT_NEAR(r, 51, 2);
  EXPECT_NEAR(g, 153, 2);
  EXPECT_EQ(b, 255);
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR")) {
    EXPECT_TRUE(narvo::test::saveScreenScreenshot(std::string(dir) + "/window_manager.png"));
  }
}

TEST_F(WindowManagerTest, RejectsBadArguments) {
  // Covers wrong types, missing fields and values out of range. Zero is refused as a size,
  // although setMinimumSize takes zero to mean no minimum. The flags are strict too: the number 1
  // is not accepted for true.
  const std::pair<const char*, EncodableValue> cases[] = {
      {"setSize", EncodableMap{{"width", "wide"}, {"height", 100.0}}},
      {"setSize", EncodableMap{{"width", 0.0}, {"height", 100.0}}},
      {"setSize", EncodableMap{{"width", 100.0}, {"height", 100.0}, {"animate", "yes"}}},
      {"setBounds", EncodableMap{{"x", 1.0}, {"y", 1.0}, {"width", 100.0}}},
      {"setPosition", EncodableValue()},
      {"setMinimumSize", EncodableMap{{"width", -1.0}, {"height", 10.0}}},
      {"setTitle", EncodableMap{{"title", 3}}},
      {"setFullScreen", EncodableMap{{"isFullScreen", 1}}},
      {"setAspectRatio", EncodableMap{{"aspectRatio", -2.0}}},
      {"setBackgroundColor", EncodableMap{{"red", 2.0}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}}},
  };
  for (const auto& [method, args] : cases)
    EXPECT_EQ(errorCode(app_.call(method, args)), "bad_args") << method << " " << toDebugString(args);
  // A method the plug-in does not offer is reported as not implemented, which callers can tell
  // apart from bad arguments.
  EXPECT_TRUE(std::holds_alternative<NotImplemented>(app_.call("setSkipTaskbar")));
}

TEST(WindowManagerPlugin, ViewOutsideAWindowAnswersNoWindow) {
  // The view is never packed into a window, so the plug-in has a channel but nothing to act on.
  View view(Project("/tmp"));
  narvo::plugins::registerWindowManagerPlugin(*view.registrarForPlugin(kWindowManagerPluginName));
  Application app;
  for (const char* method : {"ensureInitialized", "getBounds", "maximize", "isVisible"})
    EXPECT_EQ(errorCode(app.call(method)), "no_window") << method;
  // The lack of a window does not hide an unknown name: it is still answered as not implemented,
  // not as no_window.
  EXPECT_TRUE(std::holds_alternative<NotImplemented>(app.call("noSuchMethod")));
}

}  // namespace
