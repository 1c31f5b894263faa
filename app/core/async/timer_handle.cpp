/*
 * Passes cancel on to the shared state; an empty handle does nothing.
 */
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

void TimerHandle::cancel() {
  if (state_) state_->cancel();
}

}  // namespace narvo::core
