#include "app/core/binding/scaled_app_binding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

// The binding's last configuration and its pointer conversion, as the tests reach them: test support, outside the product class.
namespace narvo::core::test {

struct ScaledAppBindingTestAccess {
  // The last configuration computed, default or not.
  static std::optional<ViewConfiguration> currentConfiguration(const ScaledAppBinding& b) { return b.current_; }
  static LogicalPoint toLogical(const ScaledAppBinding& b, double physicalX, double physicalY) {
    return b.toLogical(physicalX, physicalY);
  }
};

}  // namespace narvo::core::test

namespace narvo::core {
namespace {
using BindingAccess = narvo::core::test::ScaledAppBindingTestAccess;

ScaleProvider constant(double factor) {
  return [factor](LogicalSize) { return factor; };
}

void expectNear(const ViewConfiguration& actual, const ViewConfiguration& expected) {
  EXPECT_EQ(actual.isDefault, expected.isDefault);
  EXPECT_NEAR(actual.logicalWidth, expected.logicalWidth, 1e-9);
  EXPECT_NEAR(actual.logicalHeight, expected.logicalHeight, 1e-9);
  EXPECT_NEAR(actual.effectiveRatio, expected.effectiveRatio, 1e-12);
}

TEST(ScaledAppBinding, ZoomOnePointTwoFiveLaysOutSmallerAndMapsClicks) {
  LogicalSize seen;
  ScaledAppBinding binding([&seen](LogicalSize size) {
    seen = size;
    return 1.25;
  });

  const ViewConfiguration config = binding.computeViewConfiguration(1000, 800, 1.0);

  expectNear(config, {800, 640, 1.25, false});
  EXPECT_DOUBLE_EQ(binding.effectiveRatio(), 1.25);
  const LogicalPoint click = BindingAccess::toLogical(binding, 125, 250);
  EXPECT_DOUBLE_EQ(click.x, 100);
  EXPECT_DOUBLE_EQ(click.y, 200);
  EXPECT_DOUBLE_EQ(seen.width, 1000);

  // On a HiDPI display the provider sees the size in display-independent pixels.
  binding.computeViewConfiguration(2000, 1600, 2.0);
  EXPECT_DOUBLE_EQ(seen.width, 1000);
  EXPECT_DOUBLE_EQ(seen.height, 800);
  EXPECT_DOUBLE_EQ(binding.effectiveRatio(), 2.5);
  EXPECT_DOUBLE_EQ(binding.scaleFactor().value(), 1.25);
}

TEST(ScaledAppBinding, ConfigurationTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double width, height, ratio, factor;
    ViewConfiguration expected;
  };
  const Case cases[] = {
      {"plain", 1280, 720, 1.0, 1.0, {1280, 720, 1.0, false}},
      {"hidpi and zoom", 2000, 1600, 2.0, 1.5, {2000 / 3.0, 1600 / 3.0, 3.0, false}},
      {"zoom out", 800, 600, 1.0, 0.8, {1000, 750, 0.8, false}},
      {"zero width", 0, 720, 1.0, 2.0, {}},
      {"zero height", 1280, 0, 1.0, 2.0, {}},
      {"negative", -1, 720, 1.0, 2.0, {}},
      {"nan size", nan, 720, 1.0, 2.0, {}},
      {"zero display ratio", 1000, 500, 0.0, 2.0, {500, 250, 2.0, false}},
      {"zero factor", 1000, 500, 1.0, 0.0, {1000, 500, 1.0, false}},
      {"nan factor", 1000, 500, 1.0, nan, {1000, 500, 1.0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScaledAppBinding binding(constant(c.factor));
    const ViewConfiguration config = binding.computeViewConfiguration(c.width, c.height, c.ratio);
    expectNear(config, c.expected);
    EXPECT_TRUE(std::isfinite(config.logicalWidth) && std::isfinite(config.logicalHeight));
    EXPECT_EQ(BindingAccess::currentConfiguration(binding), config);
  }
}

TEST(ScaledAppBinding, EmptyWindowKeepsTheLastRatioAndNeverAsksTheProvider) {
  int calls = 0;
  ScaledAppBinding binding([&calls](LogicalSize size) {
    ++calls;
    EXPECT_GT(size.width, 0);
    return 1.5;
  });
  binding.computeViewConfiguration(0, 0, 1.0);
  EXPECT_EQ(binding.effectiveRatio(), 0);
  EXPECT_FALSE(binding.scaleFactor());

  binding.computeViewConfiguration(900, 600, 1.0);
  EXPECT_EQ(calls, 1);
  const ViewConfiguration minimised = binding.computeViewConfiguration(0, 600, 2.0);
  EXPECT_TRUE(minimised.isDefault);
  EXPECT_EQ(calls, 1);
  EXPECT_DOUBLE_EQ(binding.effectiveRatio(), 1.5);
  EXPECT_DOUBLE_EQ(binding.scaleFactor().value(), 1.5);  // not 1.5 / the new display ratio
}

TEST(ScaledAppBinding, PointerBeforeFirstConfigurationUsesTheDisplayRatio) {
  ScaledAppBinding binding(constant(1.25));
  // No metrics at all yet: positions pass through.
  EXPECT_DOUBLE_EQ(BindingAccess::toLogical(binding, 100, 50).x, 100);

  // The display ratio is known but the window has no area yet.
  binding.computeViewConfiguration(0, 0, 2.0);
  const LogicalPoint p = BindingAccess::toLogical(binding, 100, 50);
  EXPECT_DOUBLE_EQ(p.x, 50);
  EXPECT_DOUBLE_EQ(p.y, 25);

  binding.computeViewConfiguration(400, 400, 2.0);
  EXPECT_DOUBLE_EQ(BindingAccess::toLogical(binding, 100, 50).x, 40);  // now 2.0 x 1.25
}

TEST(ScaledAppBinding, ProviderChangeRecomputesAndNotifiesAtOnce) {
  ScaledAppBinding binding(constant(1.0));
  std::vector<ViewConfiguration> seen;
  binding.addMetricsListener([&seen](const ViewConfiguration& c) { seen.push_back(c); });

  // Nothing to lay out before the window reports its metrics.
  binding.setScaleProvider(constant(1.1));
  EXPECT_TRUE(seen.empty());

  binding.handleMetricsChanged(1000, 800, 1.0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_DOUBLE_EQ(seen.back().effectiveRatio, 1.1);

  binding.setScaleProvider(constant(2.0));
  ASSERT_EQ(seen.size(), 2u);
  expectNear(seen.back(), {500, 400, 2.0, false});
  EXPECT_DOUBLE_EQ(BindingAccess::toLogical(binding, 200, 100).x, 100);

  // Listeners may unsubscribe, themselves included, while being notified.
  ScaledAppBinding::ListenerId selfId = 0;
  int selfCalls = 0;
  selfId = binding.addMetricsListener([&](const ViewConfiguration&) {
    ++selfCalls;
    binding.removeMetricsListener(selfId);
  });
  binding.setScaleProvider(constant(1.5));
  binding.setScaleProvider(constant(1.6));
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(seen.size(), 4u);
}

// The only test that touches the process-wide state, so its starting values are known.
TEST(ScaledAppBinding, ProcessWideBindingZoomAndCompactGrid) {
  EXPECT_EQ(ScaledAppBinding::instanceOrNull(), nullptr);
  EXPECT_DOUBLE_EQ(globalUiZoom(), 1.0);
  EXPECT_FALSE(compactGridFlag());

  setGlobalUiZoom(1.5);
  EXPECT_DOUBLE_EQ(globalUiZoom(), 1.5);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_THROW(setGlobalUiZoom(bad), std::invalid_argument);
  }
  EXPECT_DOUBLE_EQ(globalUiZoom(), 1.5);
  setCompactGridFlag(true);
  EXPECT_TRUE(compactGridFlag());

  // No binding yet: widgets follow the global zoom.
  EXPECT_DOUBLE_EQ(scaled(100), 150);
  EXPECT_DOUBLE_EQ(logicalWidthFor(1200), 800);

  ScaledAppBinding& binding = ensureScaledBinding(globalUiZoomProvider());
  EXPECT_EQ(&ensureScaledBinding(constant(3.0)), &binding);  // later argument ignored
  EXPECT_EQ(ScaledAppBinding::instanceOrNull(), &binding);

  binding.handleMetricsChanged(1200, 900, 1.0);
  EXPECT_DOUBLE_EQ(binding.effectiveRatio(), 1.5);

  // The settings screen changes the zoom: global factor first, then a provider for the binding.
  setGlobalUiZoom(2.0);
  binding.setScaleProvider([](LogicalSize) { return 2.0; });
  EXPECT_DOUBLE_EQ(binding.effectiveRatio(), 2.0);
  EXPECT_DOUBLE_EQ(scaled(100), 200);
  EXPECT_DOUBLE_EQ(logicalWidthFor(1200), 600);

  // Widgets use the factor the binding laid out with, even if the global one moved on.
  setGlobalUiZoom(1.0);
  EXPECT_DOUBLE_EQ(scaled(10), 20);

  setCompactGridFlag(false);
}

}  // namespace
}  // namespace narvo::core
