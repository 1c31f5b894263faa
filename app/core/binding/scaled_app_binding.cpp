/*
 * Turns physical window sizes into logical ones by dividing by an effective ratio: the display's
 * pixel ratio times an app scale factor from a provider. handleMetricsChanged computes the
 * configuration and passes it to the listeners, and the last metrics are kept so that a new
 * provider can be applied at once. The free functions at the end scale by the binding's factor,
 * falling back to the global zoom while there is none.
 */
#include "app/core/binding/scaled_app_binding.hpp"

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace narvo::core {
namespace {

std::unique_ptr<ScaledAppBinding>& slot() {
  static std::unique_ptr<ScaledAppBinding> binding;
  return binding;
}

std::atomic<double> uiZoom{1.0};
std::atomic<bool> compactGrid{false};

bool isPositive(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

ScaledAppBinding* ScaledAppBinding::instanceOrNull() { return slot().get(); }

ScaledAppBinding::ScaledAppBinding(ScaleProvider provider) : provider_(std::move(provider)) {}

void ScaledAppBinding::setScaleProvider(ScaleProvider provider) {
  provider_ = std::move(provider);
  // Without a view there is nothing to lay out; the next metrics change uses the new provider.
  if (metrics_) {
    handleMetricsChanged(metrics_->physicalWidth, metrics_->physicalHeight,
                         metrics_->devicePixelRatio);
  }
}

ViewConfiguration ScaledAppBinding::computeViewConfiguration(double physicalWidth,
                                                             double physicalHeight,
                                                             double devicePixelRatio) {
  // Stored before the size check, so setScaleProvider recomputes from the latest report even if
  // that size was unusable.
  metrics_ = Metrics{physicalWidth, physicalHeight, devicePixelRatio};
  ViewConfiguration configuration;
  // Also catches NaN sizes.
  if (!(physicalWidth > 0 && physicalHeight > 0)) {
    // effectiveRatio_ and factor_ keep their last values here, so toLogical and scaleFactor still
    // answer while the window has no size.
    current_ = configuration;
    return configuration;
  }
  const double displayRatio = isPositive(devicePixelRatio) ? devicePixelRatio : 1.0;
  const LogicalSize logical{physicalWidth / displayRatio, physicalHeight / displayRatio};
  double factor = provider_ ? provider_(logical) : 1.0;
  // A provider that returns zero, a negative number, NaN or infinity counts as no scaling.
  if (!isPositive(factor)) factor = 1.0;

  // For example, 1920x1080 at display ratio 2 gives the provider 960x540; a factor of 1.5 makes
  // the effective ratio 3 and the final logical size 640x360.
  effectiveRatio_ = displayRatio * factor;
  factor_ = factor;
  configuration.logicalWidth = physicalWidth / effectiveRatio_;
  configuration.logicalHeight = physicalHeight / effectiveRatio_;
  configuration.effectiveRatio = effectiveRatio_;
  configuration.isDefault = false;
  current_ = configuration;
  return configuration;
}

ViewConfiguration ScaledAppBinding::handleMetricsChanged(double physicalWidth,
                                                         double physicalHeight,
                                                         double devicePixelRatio) {
  const ViewConfiguration configuration =
      computeViewConfiguration(physicalWidth, physicalHeight, devicePixelRatio);
  notify(configuration);
  return configuration;
}

std::optional<double> ScaledAppBinding::scaleFactor() const {
  // Zero stands for no scale computed yet.
  if (effectiveRatio_ == 0) return std::nullopt;
  return factor_;
}

LogicalPoint ScaledAppBinding::toLogical(double physicalX, double physicalY) const {
  double ratio = effectiveRatio_;
  if (ratio == 0) {
    // Until a scale exists, only the display ratio applies, without the app factor.
    ratio = metrics_ && isPositive(metrics_->devicePixelRatio) ? metrics_->devicePixelRatio : 1.0;
  }
  return {physicalX / ratio, physicalY / ratio};
}

ScaledAppBinding::ListenerId ScaledAppBinding::addMetricsListener(MetricsListener listener) {
  const ListenerId id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void ScaledAppBinding::removeMetricsListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ScaledAppBinding::notify(const ViewConfiguration& configuration) {
  // A copy, so listeners may add or remove listeners while being called.
  const auto listeners = listeners_;
  // A listener removed during this pass is still called from the copy, and one added during it
  // waits for the next change.
  for (const auto& [id, listener] : listeners) listener(configuration);
}

ScaledAppBinding& ensureScaledBinding(ScaleProvider provider) {
  auto& binding = slot();
  // The provider is used only on the first call; later calls return the existing binding and
  // ignore theirs.
  if (!binding) binding = std::make_unique<ScaledAppBinding>(std::move(provider));
  return *binding;
}

ScaleProvider globalUiZoomProvider() {
  return [](LogicalSize) { return globalUiZoom(); };
}

double globalUiZoom() { return uiZoom.load(std::memory_order_relaxed); }

void setGlobalUiZoom(double zoom) {
  if (!isPositive(zoom)) throw std::invalid_argument("UI zoom must be a finite number above 0");
  // Nothing is notified here: a binding using globalUiZoomProvider picks up the new zoom at its
  // next metrics computation.
  uiZoom.store(zoom, std::memory_order_relaxed);
}

bool compactGridFlag() { return compactGrid.load(std::memory_order_relaxed); }
void setCompactGridFlag(bool compact) { compactGrid.store(compact, std::memory_order_relaxed); }

double currentUiScale() {
  if (const ScaledAppBinding* binding = ScaledAppBinding::instanceOrNull()) {
    if (auto factor = binding->scaleFactor()) return *factor;
  }
  return globalUiZoom();
}

double scaled(double logicalPixels) { return logicalPixels * currentUiScale(); }

// lround takes halves away from zero: 10 logical pixels at scale 1.25 are 12.5, which gives 13.
int scaledPx(double logicalPixels) { return static_cast<int>(std::lround(scaled(logicalPixels))); }

// The inverse of scaled(): an allocated width of 300 at scale 1.5 is 200 logical.
double logicalWidthFor(double allocatedWidth) { return allocatedWidth / currentUiScale(); }

}  // namespace narvo::core
