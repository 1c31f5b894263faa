#include "app/core/async/clock.hpp"

#include <glib.h>

#include <limits>

#include "app/core/async/uncaught_error.hpp"

namespace narvo::core {

namespace detail {

void TimerState::fire() {
  if (!pending_) return;
  pending_ = false;
  // Moved out first: the callback may drop the last handle on this timer or reschedule.
  std::function<void()> fn = std::move(fn_);
  fn_ = nullptr;
  try {
    fn();
  } catch (...) {
    reportUncaughtError(std::current_exception(), "timer callback");
  }
}

void TimerState::cancel() {
  if (!pending_) return;
  pending_ = false;
  std::function<void()> fn = std::move(fn_);
  fn_ = nullptr;
  onCancel();
}

}  // namespace detail

void TimerHandle::cancel() {
  if (state_) state_->cancel();
}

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

Clock* overrideClock = nullptr;

}  // namespace

TimerHandle SystemClock::schedule(Duration after, std::function<void()> fn) {
  assertMainThread();
  using std::chrono::milliseconds;
  auto ms = std::chrono::ceil<milliseconds>(std::max(after, Duration::zero())).count();
  ms = std::min<decltype(ms)>(ms, std::numeric_limits<guint>::max());
  auto timer = std::make_shared<GlibTimer>(std::move(fn));
  GlibTimer::attach(timer, static_cast<guint>(ms));
  return TimerHandle(timer);
}

WallTime FakeClock::defaultWallStart() {
  return WallTime(std::chrono::sys_days(std::chrono::year(2024) / 1 / 1));
}

// The steady origin is arbitrary; one day in keeps "now - something" positive in tests.
FakeClock::FakeClock(WallTime wallStart)
    : start_(TimePoint(std::chrono::hours(24))), now_(start_), wallStart_(wallStart) {}

FakeClock::~FakeClock() {
  // Dropping the callbacks releases what they hold (a delay's Completer fails its task).
  auto timers = std::move(timers_);
  for (auto& [key, timer] : timers) timer->cancel();
}

TimerHandle FakeClock::schedule(Duration after, std::function<void()> fn) {
  assertMainThread();
  auto timer = std::make_shared<detail::TimerState>(std::move(fn));
  timers_.emplace(std::make_pair(now_ + std::max(after, Duration::zero()), nextSeq_++), timer);
  return TimerHandle(timer);
}

void FakeClock::advance(Duration by) {
  assertMainThread();
  const TimePoint target = now_ + std::max(by, Duration::zero());
  detail::drainPostedWork();
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto node = timers_.extract(timers_.begin());
    if (!node.mapped()->isPending()) continue;  // cancelled
    now_ = std::max(now_, node.key().first);
    node.mapped()->fire();
    detail::drainPostedWork();
  }
  now_ = target;
}

std::size_t FakeClock::pendingTimers() const {
  std::size_t n = 0;
  for (const auto& [key, timer] : timers_) n += timer->isPending() ? 1 : 0;
  return n;
}

std::optional<Duration> FakeClock::nextTimerIn() const {
  for (const auto& [key, timer] : timers_)
    if (timer->isPending()) return key.first - now_;
  return std::nullopt;
}

SystemClock& systemClock() {
  static SystemClock* clock = new SystemClock();
  return *clock;
}

Clock& defaultClock() { return overrideClock ? *overrideClock : systemClock(); }

Clock* setDefaultClock(Clock* clock) {
  assertMainThread();
  return std::exchange(overrideClock, clock);
}

namespace {

struct DelayOp {
  Completer<void> done;
  TimerHandle timer;
  CancellationRegistration registration;
};

}  // namespace

Task<void> delay(Duration after, Clock& clock, CancellationToken token) {
  if (token.isCancelled()) return Task<void>::fromError(std::make_exception_ptr(OperationCancelled()));
  auto op = std::make_shared<DelayOp>();
  Task<void> task = op->done.task();
  // The timer's callback owns the operation until it fires or is cancelled.
  op->timer = clock.schedule(after, [op] {
    op->registration.reset();
    op->done.complete();
  });
  op->registration = token.onCancel([weak = std::weak_ptr<DelayOp>(op)] {
    if (auto live = weak.lock()) {
      live->timer.cancel();
      live->done.fail(std::make_exception_ptr(OperationCancelled()));
    }
  });
  return task;
}

Task<void> delay(Duration after, CancellationToken token) { return delay(after, defaultClock(), std::move(token)); }

}  // namespace narvo::core
