#include "app/core/async/periodic_timer.hpp"

#include <algorithm>

namespace narvo::core {

void PeriodicTimer::start(Duration period, std::function<void()> fn) {
  handle_.cancel();
  period_ = std::max<Duration>(period, std::chrono::milliseconds(1));
  nextDue_ = clock_.now() + period_;
  scheduleNext(std::make_shared<std::function<void()>>(std::move(fn)));
}

void PeriodicTimer::scheduleNext(std::shared_ptr<std::function<void()>> fn) {
  handle_ = clock_.schedule(nextDue_ - clock_.now(), [this, fn] {
    // From this run's deadline, not from now: the main loop fires timers late under load.
    const TimePoint now = clock_.now();
    nextDue_ += period_;
    if (nextDue_ <= now) nextDue_ += ((now - nextDue_) / period_ + 1) * period_;
    // Next run first: after (*fn)() this object may be gone.
    scheduleNext(fn);
    (*fn)();
  });
}

}  // namespace narvo::core
