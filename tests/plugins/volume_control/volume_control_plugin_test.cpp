/*
 * Exercises the volume plug-in over its channel: values set, values read back, and the change
 * events it sends. The fixture holds the application end of the channel, which both makes the
 * calls and records incoming events in order. After each reply it keeps the main loop running
 * briefly, so a test can compare the event list right after a call. The tests expect a range from
 * 0.0 to 1.0, with a start at 1.0.
 */
#include "plugins/volume_control/volume_control_plugin.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "tests/support/channel_call.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::plugins {
namespace {

using engine::BinaryMessenger;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodChannel;
using engine::MethodError;
using engine::MethodResponse;
using test::runMainLoopFor;
using test::runMainLoopUntil;

class VolumeControlTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    registerVolumeControlPlugin(*view_.registrarForPlugin(kVolumeControlPluginName));
    // The application end of the same channel receives the change events.
    app_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
      // A missing volume is recorded as -1, which is outside the range and so fails the comparison
      // with an expected list.
      if (call.method == "onVolumeChanged") events_.push_back(call.arguments.doubleOr("volume", -1));
      r->success();
    });
  }
  void TearDown() override { gtk_widget_destroy(window_); }

  MethodResponse call(const std::string& method, const EncodableValue& args = {}) {
    MethodResponse response = narvo::test::callAndWait(app_, method, args);
    // Events are posted alongside the reply; let them all arrive before anyone counts.
    runMainLoopFor(std::chrono::milliseconds(20));
    return response;
  }
  // Accepts a double only, so an integer reply fails too. It returns a value and cannot use a
  // fatal assertion; -1 matches no expected volume, so the caller's comparison fails as well.
  double volumeOf(const MethodResponse& r) {
    const auto* v = std::get_if<EncodableValue>(&r);
    if (!v || !v->is<double>()) {
      ADD_FAILURE() << "expected a double reply";
      return -1;
    }
    return v->asDouble();
  }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
  MethodChannel app_{BinaryMessenger::applicationEnd(), kVolumeControlChannel};
  std::vector<double> events_;
};

TEST_F(VolumeControlTest, StartsAtFullVolume) {
  EXPECT_EQ(volumeOf(call("getVolume")), 1.0);
  EXPECT_TRUE(events_.empty());
}

TEST_F(VolumeControlTest, SetClampsAndGetReturnsTheStoredValue) {
  struct Case {
    EncodableValue in;
    double stored;
  };
  // Infinities are clamped like other numbers: 1.5 and inf become 1.0, -0.2 and -inf become 0.0.
  // The integers 1 and 0 are accepted as input, but the reply is still a double.
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : std::vector<Case>{{0.25, 0.25}, {0.0, 0.0}, {1.5, 1.0}, {-0.2, 0.0}, {0.75, 0.75},
                                         {inf, 1.0}, {-inf, 0.0}, {1, 1.0}, {0, 0.0}}) {
    SCOPED_TRACE(engine::toDebugString(c.in));
    // The reply to setVolume is the value after clamping, and getVolume must then agree with it.
    EXPECT_EQ(volumeOf(call("setVolume", EncodableMap{{"volume", c.in}})), c.stored);
    EXPECT_EQ(volumeOf(call("getVolume")), c.stored);
  }
}

TEST_F(VolumeControlTest, ChangeEventOncePerRealChange) {
  // The volume starts at 1.0, so the first 0.5 is already a change. Six calls therefore give four
  // events.
  for (double v : {0.5, 0.5, 0.3, 2.0, 1.0, 0.3}) call("setVolume", EncodableMap{{"volume", v}});
  // 0.5 again sends nothing; 2.0 clamps to 1.0, so the following 1.0 is no change either.
  EXPECT_EQ(events_, (std::vector<double>{0.5, 0.3, 1.0, 0.3}));
}

TEST_F(VolumeControlTest, BadArgumentsLeaveTheVolumeAlone) {
  call("setVolume", EncodableMap{{"volume", 0.4}});
  // Drops the event caused by setting 0.4, so that the final check sees only what the refused
  // calls may have sent.
  events_.clear();
  // No arguments, an empty map, a number sent as text, NaN, and the value under a wrong key. NaN
  // is an error here, unlike the infinities, which are clamped.
  for (const EncodableValue& args :
       std::vector<EncodableValue>{EncodableValue(), EncodableMap{}, EncodableMap{{"volume", "0.5"}},
                                   EncodableMap{{"volume", std::nan("")}}, EncodableMap{{"level", 0.5}}}) {
    SCOPED_TRACE(engine::toDebugString(args));
    MethodResponse r = call("setVolume", args);
    const auto* e = std::get_if<MethodError>(&r);
    // Fatal, because the pointer is dereferenced next.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code, "bad_args");
  }
  EXPECT_EQ(volumeOf(call("getVolume")), 0.4);
  EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace narvo::plugins
