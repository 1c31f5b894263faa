#pragma once
// A Clock for tests, whose time moves only when the test advances it. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/async/clock.hpp"
#include "app/core/async/timer_handle.hpp"
#include "app/core/async/timer_state.hpp"

namespace narvo::core {

// Time that moves only when a test says so. Destroying it cancels its pending timers.
class FakeClock final : public Clock {
 public:
  // 2024-01-01 00:00:00 UTC.
  static WallTime defaultWallStart();
  explicit FakeClock(WallTime wallStart = defaultWallStart());
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  TimePoint now() const override { return now_; }
  WallTime wallNow() const override { return wallStart_ + (now_ - start_); }
  TimerHandle schedule(Duration after, std::function<void()> fn) override;

  // Moves time forward by `by`, firing due timers in time order (equal times in scheduling
  // order), each with now() equal to its due time. Before each timer and at the end it runs
  // the work already posted to the main loop, so coroutines resumed by one timer continue and
  // may schedule more timers, which fire too when they fall inside the span. Call from test
  // code, not from inside a timer callback.
  void advance(Duration by);
  // Jumps the wall clock (the user changed the date); now() and timers are unaffected.
  void setWallTime(WallTime wall) { wallStart_ = wall - (now_ - start_); }
  std::size_t pendingTimers() const;
  // How far ahead the earliest pending timer is due; none without one. Lets a test wait for a
  // particular timer instead of any timer, which an in-flight timeout also satisfies.
  std::optional<Duration> nextTimerIn() const;

 private:
  TimePoint start_;
  TimePoint now_;
  WallTime wallStart_;
  std::uint64_t nextSeq_ = 0;
  std::map<std::pair<TimePoint, std::uint64_t>, std::shared_ptr<detail::TimerState>> timers_;
};

}  // namespace narvo::core
