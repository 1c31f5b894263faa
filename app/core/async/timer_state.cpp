#include "app/core/async/timer_state.hpp"

#include "app/core/async/uncaught_error.hpp"

namespace narvo::core::detail {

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

}  // namespace narvo::core::detail
