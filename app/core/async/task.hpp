#pragma once
// Task<T>: the result of an operation that may wait, as a C++20 coroutine.
//
// Semantics (those of Dart futures):
// - Eager: a coroutine returning Task<T> starts running when called and runs synchronously up
//   to its first suspension; the caller gets the Task back at that point.
// - Shared: a Task is a cheap, copyable handle on one completion state. Any number of
//   coroutines may co_await it, or none ("started without awaiting": see detach()).
// - `co_await task` yields a copy of the value or rethrows the stored exception. The awaiting
//   coroutine always resumes at a later main-loop iteration, even when the task is already
//   complete: never inline, so no re-entrancy and no stack growth along long chains.
// - Failures are never lost: a task whose failure nobody observed goes to the uncaught-error
//   handler (uncaught_error.hpp) once its last handle and its frame are gone. co_await,
//   detach(), whenAll and withTimeout observe a task; isReady() and hasError() do not.
//   Failing with OperationCancelled is never reported.
//
// Threads: coroutines returning Task run on the main thread only, and Tasks and Completers are
// awaited and completed there. The reference count is atomic, so a handle may travel to and be
// dropped on another thread; work for other threads goes through runInBackground.
//
// Lifetime: the coroutine frame owns itself and is destroyed when the body finishes, before
// or after the last Task handle is dropped. A frame lives as long as it waits on something;
// a Completer (completer.hpp) dropped without completing fails its task (AbandonedTask), so
// waiting frames are released rather than leaked.
//
// House rules for coroutines:
// - Take parameters by value. No references, pointers, iterators, spans or string_views
//   into someone else's state held across a co_await: by the time the coroutine resumes,
//   what they point into may be gone.
// - Capture `this` (member coroutines, callbacks) only in long-lived owners that outlive
//   every task they start, or keep the owner alive with a shared_ptr.
// - Lambdas that are coroutines must not capture: the lambda object dies before the frame.
// - GCC 12 miscompiles a capturing lambda or a braced aggregate (`Options{...}`) created as a
//   temporary inside a co_await expression: it is copied bitwise, which ends in a double free.
//   Name it first (`auto job = [path] {...}; co_await runInBackground(std::move(job));`) or
//   pass plain arguments (`co_await runInBackground(readFile, path)`). Constructors, strings,
//   vectors and captureless lambdas are fine.
// - GCC 12 also crashes on a co_await inside a condition followed by another co_await in the
//   same statement (`if (co_await f()) co_return co_await g();`): await into a named local
//   first (`bool ok = co_await f(); if (ok) ...`).
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/promise.hpp"
#include "app/core/async/promise_base.hpp"
#include "app/core/async/state_ref.hpp"
#include "app/core/async/task_awaiter.hpp"
#include "app/core/async/task_state.hpp"

namespace narvo::core {

template <class T>
class Completer;

template <class T>
class [[nodiscard]] Task {
  static_assert(std::is_void_v<T> || (std::is_object_v<T> && std::is_copy_constructible_v<T>),
                "Task<T> hands each awaiter a copy: T must be copyable (wrap move-only results in a shared_ptr)");

 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  // An empty handle: not a task. Awaiting it throws std::logic_error.
  Task() = default;

  bool valid() const noexcept { return static_cast<bool>(state_); }
  bool isReady() const noexcept { return state_ && state_->isDone(); }
  bool hasError() const noexcept { return isReady() && state_->error() != nullptr; }

  static Task fromValue(detail::Stored<T> value)
    requires(!std::is_void_v<T>)
  {
    auto s = detail::StateRef<T>::create();
    s->complete(std::move(value));
    return Task(std::move(s));
  }
  static Task fromValue()
    requires std::is_void_v<T>
  {
    auto s = detail::StateRef<T>::create();
    s->complete({});
    return Task(std::move(s));
  }
  static Task fromError(std::exception_ptr error) {
    auto s = detail::StateRef<T>::create();
    s->fail(std::move(error));
    return Task(std::move(s));
  }

  detail::TaskAwaiter<T> operator co_await() const& noexcept { return {state_, false}; }
  detail::TaskAwaiter<T> operator co_await() && noexcept { return {std::move(state_), true}; }

 private:
  friend class detail::PromiseBase<T>;
  friend class Completer<T>;
  template <class U>
  friend void detach(Task<U> task, std::string context);

  explicit Task(detail::StateRef<T> state) : state_(std::move(state)) {}
  detail::StateRef<T> state_;
};

template <class T>
Task<T> detail::PromiseBase<T>::get_return_object() noexcept {
  return Task<T>(state_);
}

// Marks the task as started and left: if it fails (now or later), its exception goes to the
// uncaught-error handler with this context, exactly once. Main thread.
template <class T>
void detach(Task<T> task, std::string context) {
  if (task.state_) task.state_->detach(std::move(context));
}

}  // namespace narvo::core
