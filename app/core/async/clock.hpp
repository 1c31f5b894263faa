#pragma once
// Time, injectable: code that waits or reads the time takes a Clock (or uses defaultClock()),
// so tests drive it with a FakeClock and run timed behaviour fast and exactly. The real one is
// SystemClock.
//
// Threads: main thread only. Timer callbacks run on the main loop.
#include <chrono>
#include <functional>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;  // for measuring durations
using WallTime = std::chrono::system_clock::time_point;   // for dates

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual WallTime wallNow() const = 0;
  // Runs fn once on the main loop after at least `after` (negative counts as zero).
  virtual TimerHandle schedule(Duration after, std::function<void()> fn) = 0;
};

// The clock code uses when it is not given one: the system clock unless a test set another.
Clock& defaultClock();
// Installs clock as the default (nullptr: back to the system clock); returns the previous
// override or nullptr. The caller keeps clock alive while it is installed.
Clock* setDefaultClock(Clock* clock);

// Completes after `after` on clock. When token is cancelled first, fails at once with
// OperationCancelled and the timer is dropped.
Task<void> delay(Duration after, Clock& clock = defaultClock(), CancellationToken token = {});
Task<void> delay(Duration after, CancellationToken token);

}  // namespace narvo::core
