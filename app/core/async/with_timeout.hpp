#pragma once
// Bounding how long a caller waits for a task. The task itself is not stopped (use a
// CancellationToken for that): it goes on running, and a failure it reports after the
// deadline counts as observed, so it never reaches the uncaught handler.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/timer_handle.hpp"

namespace narvo::core {

namespace detail {

// Hands task's outcome to out, unless the deadline already did, and then drops the timer.
template <class T>
Task<void> forwardOutcome(Task<T> task, Completer<T> out, TimerHandle timer) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      timer.cancel();
      out.complete();
    } else {
      T value = co_await std::move(task);
      timer.cancel();
      out.complete(std::move(value));
    }
  } catch (...) {
    timer.cancel();
    out.fail(std::current_exception());
  }
}

template <class T, class OnDeadline>
Task<T> raceDeadline(Task<T> task, Duration limit, Clock& clock, OnDeadline onDeadline) {
  Completer<T> out;
  Task<T> result = out.task();
  TimerHandle timer = clock.schedule(limit, [out, onDeadline = std::move(onDeadline)]() mutable {
    onDeadline(out);
  });
  detach(forwardOutcome(std::move(task), std::move(out), std::move(timer)), "withTimeout");
  return result;
}

}  // namespace detail

// task's outcome, or a TimeoutError carrying message when `limit` passes first on clock.
template <class T>
Task<T> withTimeout(Task<T> task, Duration limit, std::string message, Clock& clock = defaultClock()) {
  return detail::raceDeadline(std::move(task), limit, clock, [message = std::move(message)](Completer<T>& out) {
    out.fail(std::make_exception_ptr(TimeoutError(message)));
  });
}

template <class T>
Task<T> withTimeout(Task<T> task, Duration limit, Clock& clock = defaultClock()) {
  return withTimeout(std::move(task), limit, "operation timed out", clock);
}

// task's outcome, or fallback()'s result (or exception) when `limit` passes first.
// fallback runs on the main loop at the deadline. A capturing fallback must be a named
// local, not a lambda written inside the co_await expression (GCC 12: see task.hpp).
template <class T, class Fallback>
Task<T> withTimeoutOr(Task<T> task, Duration limit, Fallback fallback, Clock& clock = defaultClock()) {
  auto shared = std::make_shared<Fallback>(std::move(fallback));  // std::function needs a copyable callable
  return detail::raceDeadline(std::move(task), limit, clock, [shared](Completer<T>& out) {
    try {
      if constexpr (std::is_void_v<T>) {
        (*shared)();
        out.complete();
      } else {
        out.complete((*shared)());
      }
    } catch (...) {
      out.fail(std::current_exception());
    }
  });
}

}  // namespace narvo::core
