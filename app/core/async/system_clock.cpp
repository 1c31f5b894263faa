/*
 * Turns each schedule() call into a one-shot GLib timeout on the default main context. The
 * source's callback data is a heap-allocated shared_ptr to the timer, so a timer still fires after
 * its creator lets go of it. Firing or cancelling destroys the source, which frees that data and
 * breaks the cycle between the two.
 */
#include "app/core/async/system_clock.hpp"

#include <glib.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "app/core/async/main_thread.hpp"

namespace narvo::core {

namespace {

// The GSource holds a reference on the timer until it fires or is destroyed; the timer holds
// the GSource so cancel() can destroy it.
class GlibTimer final : public detail::TimerState {
 public:
  using TimerState::TimerState;
  ~GlibTimer() override {
    if (source_) g_source_unref(source_);
  }

  static void attach(const std::shared_ptr<GlibTimer>& timer, guint ms) {
    timer->source_ = g_timeout_source_new(ms);
    g_source_set_name(timer->source_, "narvo-timer");
    g_source_set_callback(timer->source_, &GlibTimer::dispatch, new std::shared_ptr<GlibTimer>(timer),
                          [](gpointer data) { delete static_cast<std::shared_ptr<GlibTimer>*>(data); });
    g_source_attach(timer->source_, nullptr);
  }

 private:
  static gboolean dispatch(gpointer data) {
    std::shared_ptr<GlibTimer> self = *static_cast<std::shared_ptr<GlibTimer>*>(data);
    self->fire();
    return G_SOURCE_REMOVE;
  }
  void onCancel() override { g_source_destroy(source_); }

  GSource* source_ = nullptr;
};

}  // namespace

TimerHandle SystemClock::schedule(Duration after, std::function<void()> fn) {
  assertMainThread();
  using std::chrono::milliseconds;
  auto ms = std::chrono::ceil<milliseconds>(std::max(after, Duration::zero())).count();
  // GLib takes the interval as a guint, so a delay beyond about 49.7 days is cut to that instead
  // of wrapping to a short one.
  ms = std::min<decltype(ms)>(ms, std::numeric_limits<guint>::max());
  auto timer = std::make_shared<GlibTimer>(std::move(fn));
  GlibTimer::attach(timer, static_cast<guint>(ms));
  return TimerHandle(timer);
}

SystemClock& systemClock() {
  // Allocated once and never destroyed, so it stays usable while other statics are torn down at
  // exit.
  static SystemClock* clock = new SystemClock();
  return *clock;
}

}  // namespace narvo::core
