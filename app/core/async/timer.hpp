#pragma once
// An owned one-shot timer on a Clock (PeriodicTimer is its repeating kin). It cancels on
// destruction, so its callback may capture the owner's `this`. Main thread only; the clock must
// outlive the timer.
#include <functional>

#include "app/core/async/clock.hpp"
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

// A one-shot that can be restarted: start() replaces a pending run. The debounce building
// block ("save 600 ms after the last change": call start on every change).
class Timer {
 public:
  explicit Timer(Clock& clock = defaultClock()) : clock_(clock) {}
  ~Timer() { cancel(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void start(Duration after, std::function<void()> fn);
  void cancel() { handle_.cancel(); }
  // Pending; false once the callback has started.
  bool isActive() const { return handle_.isActive(); }

 private:
  Clock& clock_;
  TimerHandle handle_;
};

}  // namespace narvo::core
