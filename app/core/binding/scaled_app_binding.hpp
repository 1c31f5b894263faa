#pragma once
// The interface zoom: the whole UI is laid out at the display's pixel ratio times a scale factor,
// and pointer positions are converted with the same ratio, so drawing and hit tests agree.
//
// Plain logic; the window code feeds it the view's metrics and applies what it computes.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace narvo::core {

namespace test {
struct ScaledAppBindingTestAccess;
}

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPoint {
  double x = 0;
  double y = 0;
};

// Maps the logical window size (physical size / display pixel ratio) to the zoom factor.
using ScaleProvider = std::function<double(LogicalSize logicalSize)>;

struct ViewConfiguration {
  double logicalWidth = 0;
  double logicalHeight = 0;
  // The ratio the interface is laid out with: display ratio x scale factor.
  double effectiveRatio = 1.0;
  // True for the fallback used while the window has no area (e.g. minimised).
  bool isDefault = true;

  bool operator==(const ViewConfiguration&) const = default;
};

// One per process once ensureScaledBinding() has run; main thread only.
class ScaledAppBinding {
 public:
  using ListenerId = std::uint64_t;
  using MetricsListener = std::function<void(const ViewConfiguration&)>;

  // The process's binding (ensureScaledBinding) or nullptr before it exists. Tests and tools may
  // also construct private instances.
  static ScaledAppBinding* instanceOrNull();

  explicit ScaledAppBinding(ScaleProvider provider);
  ScaledAppBinding(const ScaledAppBinding&) = delete;
  ScaledAppBinding& operator=(const ScaledAppBinding&) = delete;

  // Replaces the provider and, when the view's metrics are known, recomputes the configuration
  // and notifies the metrics listeners so the interface is laid out again at once.
  void setScaleProvider(ScaleProvider provider);

  // The configuration for a view of this physical size and display ratio; records them as the
  // view's current metrics. An empty size (width or height not above 0) gives the default
  // configuration and leaves effectiveRatio() as it was. A ratio that is not a positive number
  // counts as 1.0, as does a factor from the provider that is not.
  ViewConfiguration computeViewConfiguration(double physicalWidth, double physicalHeight,
                                             double devicePixelRatio);
  // The window's metrics changed: computes the configuration and notifies the listeners.
  ViewConfiguration handleMetricsChanged(double physicalWidth, double physicalHeight,
                                         double devicePixelRatio);

  // 0 until a configuration has been computed for a non-empty view, then the last computed one.
  double effectiveRatio() const { return effectiveRatio_; }
  // The scale factor in effect: effectiveRatio() / display ratio, or nullopt while effectiveRatio()
  // is 0.
  std::optional<double> scaleFactor() const;

  // Called after each handleMetricsChanged / setScaleProvider recomputation, in the order added.
  // A listener may add or remove listeners; changes apply from the next notification.
  ListenerId addMetricsListener(MetricsListener listener);
  void removeMetricsListener(ListenerId id);

 private:
  friend struct test::ScaledAppBindingTestAccess;

  // A pointer position in physical pixels to logical ones, dividing by the effective ratio when
  // there is one, else by the display's ratio, else (no metrics yet) by 1.0.
  LogicalPoint toLogical(double physicalX, double physicalY) const;

  void notify(const ViewConfiguration& configuration);

  struct Metrics {
    double physicalWidth;
    double physicalHeight;
    double devicePixelRatio;
  };

  ScaleProvider provider_;
  std::optional<Metrics> metrics_;
  double effectiveRatio_ = 0;
  // The factor behind effectiveRatio_; kept apart because a later empty-size call may bring a
  // new display ratio without recomputing.
  double factor_ = 1.0;
  // The last configuration computed, default or not.
  std::optional<ViewConfiguration> current_;
  std::vector<std::pair<ListenerId, MetricsListener>> listeners_;
  ListenerId nextListenerId_ = 1;
};

// Creates the process's binding with `provider` on the first call; later calls return it and
// ignore their argument. Main thread; call it before any UI exists.
ScaledAppBinding& ensureScaledBinding(ScaleProvider provider);

// A provider that ignores the window size and returns globalUiZoom(); the binding's first one.
ScaleProvider globalUiZoomProvider();

// The process-wide interface zoom, 1.0 until set. Any thread. setGlobalUiZoom throws
// std::invalid_argument for a value that is not a finite number above 0.
double globalUiZoom();
void setGlobalUiZoom(double zoom);

// The process-wide compact-grid switch that card layouts read (cards at 0.86 of their width when
// set), false until set. Any thread.
bool compactGridFlag();
void setCompactGridFlag(bool compact);

// Helpers for widgets, which apply the zoom themselves: the factor in effect is the binding's
// scaleFactor() when there is one, else globalUiZoom(). Main thread.
double currentUiScale();
// A size designed in logical pixels, as drawn.
double scaled(double logicalPixels);
// The same, rounded to whole device pixels (widget sizes, margins, spacing).
int scaledPx(double logicalPixels);
// An allocated width as the logical width that breakpoints compare against.
double logicalWidthFor(double allocatedWidth);

}  // namespace narvo::core
