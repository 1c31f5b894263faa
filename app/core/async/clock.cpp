/*
 * Supplies the process's default clock, which can be swapped, and a cancellable wait built on it.
 * In delay() the timer and the token's callback share one operation, and whichever comes first
 * disarms the other.
 */
#include "app/core/async/clock.hpp"

#include <memory>
#include <utility>

#include "app/core/async/completer.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

namespace {

Clock* overrideClock = nullptr;

}  // namespace

Clock& defaultClock() { return overrideClock ? *overrideClock : systemClock(); }

Clock* setDefaultClock(Clock* clock) {
  assertMainThread();
  return std::exchange(overrideClock, clock);
}

namespace {

struct DelayOp {
  Completer<void> done;
  TimerHandle timer;
  CancellationRegistration registration;
};

}  // namespace

Task<void> delay(Duration after, Clock& clock, CancellationToken token) {
  if (token.isCancelled()) return Task<void>::fromError(std::make_exception_ptr(OperationCancelled()));
  auto op = std::make_shared<DelayOp>();
  Task<void> task = op->done.task();
  // The timer's callback owns the operation until it fires or is cancelled.
  op->timer = clock.schedule(after, [op] {
    // Unregistering first means a later cancel() cannot fail a wait that has already completed.
    op->registration.reset();
    op->done.complete();
  });
  // A strong reference would form a cycle, as the operation holds the registration, whose shared
  // state holds this callback.
  op->registration = token.onCancel([weak = std::weak_ptr<DelayOp>(op)] {
    if (auto live = weak.lock()) {
      // live keeps the operation in existence for the next line, since cancelling the timer may
      // drop the reference its callback held.
      live->timer.cancel();
      live->done.fail(std::make_exception_ptr(OperationCancelled()));
    }
  });
  return task;
}

Task<void> delay(Duration after, CancellationToken token) { return delay(after, defaultClock(), std::move(token)); }

}  // namespace narvo::core
