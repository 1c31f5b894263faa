#pragma once
// A handle on one callback a Clock scheduled. Main thread only.
#include <memory>
#include <utility>

#include "app/core/async/timer_state.hpp"

namespace narvo::core {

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

}  // namespace narvo::core
