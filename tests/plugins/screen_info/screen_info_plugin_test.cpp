/*
 * Drives the screen plug-in through its method channel on a 1920x1080 X screen and checks the
 * display values it reports and the change notices it sends. Requests go from the application end
 * to the plug-in, and notices come back on the same channel to a handler that counts them. Replies
 * and notices need the GTK main loop, so the tests run it while they wait. The work area test also
 * needs a window manager that honours panel struts.
 */
#include "plugins/screen_info/screen_info_plugin.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "tests/support/channel_call.hpp"
#include "tests/support/main_loop.hpp"

using namespace narvo::engine;
using namespace std::chrono_literals;
using narvo::test::runMainLoopUntil;

namespace {

// Each test gets its own view with the plug-in registered, plus a counter of the change notices
// received.
class ScreenInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto registrar = view_.registrarForPlugin(narvo::plugins::kScreenInfoPluginName);
    narvo::plugins::registerScreenInfoPlugin(*registrar);
    // Every incoming call is answered, but only the change notice is counted.
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      if (call.method == "onDisplaysChanged") ++displaysChanged_;
      result->success();
    });
  }

  EncodableValue call(const std::string& method) {
    return narvo::test::successValue(narvo::test::callAndWait(channel_, method, {}, 5s), method);
  }

  View view_{Project("/tmp")};
  MethodChannel channel_{BinaryMessenger::applicationEnd(), narvo::plugins::kScreenInfoChannel};
  int displaysChanged_ = 0;
};

// The defaults of -1 and false differ from every expected value, so a missing field fails just
// like a wrong one.
void expectDisplay(const EncodableValue& d, double visibleY, double visibleHeight) {
  EXPECT_EQ(d.intOr("id", -1), 0);
  // Leaves this helper before the next line would dereference a null pointer; the calling test
  // carries on.
  ASSERT_NE(d.find("name"), nullptr);
  EXPECT_TRUE(d.find("name")->is<std::string>());
  EXPECT_EQ(d.doubleOr("x", -1), 0);
  EXPECT_EQ(d.doubleOr("y", -1), 0);
  EXPECT_EQ(d.doubleOr("width", -1), 1920);
  EXPECT_EQ(d.doubleOr("height", -1), 1080);
  EXPECT_EQ(d.doubleOr("visibleX", -1), 0);
  EXPECT_EQ(d.doubleOr("visibleY", -1), visibleY);
  EXPECT_EQ(d.doubleOr("visibleWidth", -1), 1920);
  EXPECT_EQ(d.doubleOr("visibleHeight", -1), visibleHeight);
  EXPECT_EQ(d.doubleOr("scaleFactor", -1), 1.0);
  EXPECT_TRUE(d.boolOr("isPrimary", false));
}

// A panel along the top edge: the window manager takes its strip out of the work area.
GtkWidget* showTopPanel(int height) {
  GtkWidget* panel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_type_hint(GTK_WINDOW(panel), GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_window_set_default_size(GTK_WINDOW(panel), 1920, height);
  // Realizing creates the GDK window without showing it, so the struts are set before the window
  // manager first sees the panel.
  gtk_widget_realize(panel);
  GdkWindow* gdk = gtk_widget_get_window(panel);
  // left, right, top, bottom, then the start and end of each strip
  gulong strut[12] = {0, 0, gulong(height), 0, 0, 0, 0, 0, 0, 1919, 0, 0};
  auto cardinal = gdk_atom_intern_static_string("CARDINAL");
  // For format 32 GDK reads an array of longs, whatever their size, hence gulong. Items 8 and 9
  // are the start and end of the top strip: 0 to 1919 inclusive spans the 1920 pixels.
  gdk_property_change(gdk, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"), cardinal, 32,
                      GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(strut), 12);
  // The older property holds just the first four values, the widths of the strips without their
  // extents.
  gdk_property_change(gdk, gdk_atom_intern_static_string("_NET_WM_STRUT"), cardinal, 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(strut), 4);
  gtk_widget_show(panel);
  return panel;
}

}  // namespace

TEST_F(ScreenInfoTest, ListsTheXvfbScreenAsOnePrimaryDisplay) {
  EncodableValue all = call("getAllDisplays");
  ASSERT_TRUE(all.is<EncodableList>());
  ASSERT_EQ(all.asList().size(), 1u);
  expectDisplay(all.asList()[0], 0, 1080);
  expectDisplay(call("getPrimaryDisplay"), 0, 1080);
}

TEST_F(ScreenInfoTest, VisibleAreaIsTheWorkAreaWithoutPanels) {
  GtkWidget* panel = showTopPanel(40);
  // The window manager updates the work area in its own time, so the value is polled. With a
  // 40-pixel panel the visible area starts at 40 and is 1080 - 40 = 1040 high.
  EXPECT_TRUE(runMainLoopUntil([&] { return call("getPrimaryDisplay").doubleOr("visibleY", -1) == 40; }, 5s));
  expectDisplay(call("getPrimaryDisplay"), 40, 1040);
  expectDisplay(call("getAllDisplays").asList().at(0), 40, 1040);
  // Destroying the panel gives its strip back, so later tests see the full screen again.
  gtk_widget_destroy(panel);
}

// Xvfb has a single RandR output, so GDK never sees a monitor come or go there; the display's
// own signals stand in for a monitor being plugged in and out.
TEST_F(ScreenInfoTest, ReportsMonitorsAddedAndRemoved) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_monitor(display, 0);
  // The counter must reach 1 before the second signal goes out, so each notice is tied to its own
  // signal.
  g_signal_emit_by_name(display, "monitor-added", monitor);
  ASSERT_TRUE(runMainLoopUntil([&] { return displaysChanged_ == 1; }, 5s));
  g_signal_emit_by_name(display, "monitor-removed", monitor);
  ASSERT_TRUE(runMainLoopUntil([&] { return displaysChanged_ == 2; }, 5s));
}

// The channel outlives the view here, so a notice sent after the view's end would still reach the
// counting handler.
TEST(ScreenInfoPlugin, StopsListeningWhenItsViewIsGone) {
  int changes = 0;
  MethodChannel channel(BinaryMessenger::applicationEnd(), narvo::plugins::kScreenInfoChannel);
  channel.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    ++changes;
    result->success();
  });
  {
    // The view and its registrar are gone at the end of this block, before the signal is emitted.
    View view(Project("/tmp"));
    narvo::plugins::registerScreenInfoPlugin(*view.registrarForPlugin(narvo::plugins::kScreenInfoPluginName));
  }
  GdkDisplay* display = gdk_display_get_default();
  g_signal_emit_by_name(display, "monitor-added", gdk_display_get_monitor(display, 0));
  // There is no event to wait for when nothing should happen, so the loop runs for a fixed time in
  // which a stray notice could arrive.
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(changes, 0);
}

TEST_F(ScreenInfoTest, UnknownMethodIsNotImplemented) {
  EXPECT_TRUE(std::holds_alternative<NotImplemented>(narvo::test::callAndWait(channel_, "getCursorScreenPoint", {}, 5s)));
}
