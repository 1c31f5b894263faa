#pragma once
// An owned repeating timer on a Clock. It cancels on destruction, so its callback may capture
// the owner's `this`. Main thread only; the clock must outlive the timer.
#include <functional>
#include <memory>

#include "app/core/async/clock.hpp"
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

// Runs a callback every period (at least 1 ms) until cancelled; start() replaces the
// schedule. Runs are due at start + n periods: a late run does not push the later ones back,
// and runs missed by a whole period or more (a stalled loop) are skipped, not bunched. The next
// run is scheduled before the callback runs, so a callback may cancel, restart or destroy the
// timer.
class PeriodicTimer {
 public:
  explicit PeriodicTimer(Clock& clock = defaultClock()) : clock_(clock) {}
  ~PeriodicTimer() { cancel(); }
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  void start(Duration period, std::function<void()> fn);
  void cancel() { handle_.cancel(); }
  bool isActive() const { return handle_.isActive(); }

 private:
  void scheduleNext(std::shared_ptr<std::function<void()>> fn);

  Clock& clock_;
  Duration period_{};
  TimePoint nextDue_{};
  TimerHandle handle_;
};

}  // namespace narvo::core
