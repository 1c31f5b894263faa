/*
 * Restarts a one-shot by cancelling the pending run before scheduling another.
 */
#include "app/core/async/timer.hpp"

namespace narvo::core {

void Timer::start(Duration after, std::function<void()> fn) {
  handle_.cancel();
  handle_ = clock_.schedule(after, std::move(fn));
}

}  // namespace narvo::core
