#pragma once
// Time, injectable: code that waits or reads the time takes a Clock (or uses defaultClock()),
// so tests drive it with a FakeClock and run timed behaviour fast and exactly.
//
// Threads: main thread only. Timer callbacks run on the main loop.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <utility>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"

namespace narvo::core {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;  // for measuring durations
using WallTime = std::chrono::system_clock::time_point;   // for dates

namespace detail {
// One scheduled callback, shared by the clock that fires it and the handles that may cancel it.
class TimerState {
 public:
  explicit TimerState(std::function<void()> fn) : fn_(std::move(fn)) {}
  virtual ~TimerState() = default;
  bool isPending() const { return pending_; }
  // Runs the callback once (a throw is reported as "timer callback"); then it is destroyed.
  void fire();
  // Drops the callback without running it.
  void cancel();

 protected:
  virtual void onCancel() {}

 private:
  bool pending_ = true;
  std::function<void()> fn_;
};
}  // namespace detail

// Refers to one scheduled callback. Copyable; dropping a handle does NOT cancel (use Timer
// for a callback that must die with its owner).
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}
  // Idempotent. Afterwards the callback never runs and has been destroyed.
  void cancel();
  // Scheduled, and neither fired nor cancelled. False inside the callback itself.
  bool isActive() const { return state_ && state_->isPending(); }

 private:
  std::shared_ptr<detail::TimerState> state_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual WallTime wallNow() const = 0;
  // Runs fn once on the main loop after at least `after` (negative counts as zero).
  virtual TimerHandle schedule(Duration after, std::function<void()> fn) = 0;
};

// Real time: steady_clock, system_clock and GLib timeouts (millisecond precision, rounded up).
class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  TimerHandle schedule(Duration after, std::function<void()> fn) override;
};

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

// The clock code uses when it is not given one: the system clock unless a test set another.
Clock& defaultClock();
SystemClock& systemClock();
// Installs clock as the default (nullptr: back to the system clock); returns the previous
// override or nullptr. The caller keeps clock alive while it is installed.
Clock* setDefaultClock(Clock* clock);

// Completes after `after` on clock. When token is cancelled first, fails at once with
// OperationCancelled and the timer is dropped.
Task<void> delay(Duration after, Clock& clock = defaultClock(), CancellationToken token = {});
Task<void> delay(Duration after, CancellationToken token);

}  // namespace narvo::core
