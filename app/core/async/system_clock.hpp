#pragma once
// Real time for a Clock. Main thread only; its timers run on the main loop.
#include <chrono>
#include <functional>

#include "app/core/async/clock.hpp"
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

// Real time: steady_clock, system_clock and GLib timeouts (millisecond precision, rounded up).
class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  TimerHandle schedule(Duration after, std::function<void()> fn) override;
};

SystemClock& systemClock();

}  // namespace narvo::core
