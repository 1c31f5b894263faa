/*
 * Keeps timers in a map ordered by due time, then by scheduling number, so the front entry is the
 * next to fire. Cancelled timers stay in the map until advance() reaches them, which is why the
 * queries test isPending().
 */
#include "app/core/async/fake_clock.hpp"

#include <algorithm>

#include "app/core/async/main_thread.hpp"

namespace narvo::core {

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
  // Work posted earlier may schedule timers inside the span, so it runs before the first look at
  // the map.
  detail::drainPostedWork();
  // With timers due in 10 and 30 ms, advance(20 ms) fires the first; a 5 ms timer its callback
  // schedules fires at 15, and the other is left 10 ms ahead.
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

}  // namespace narvo::core
