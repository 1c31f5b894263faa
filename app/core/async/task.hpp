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
// a Completer dropped without completing fails its task (AbandonedTask), so waiting frames
// are released rather than leaked.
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
#include <atomic>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/core/async/main_thread.hpp"

namespace narvo::core {

// The failure of a task whose Completer was dropped without completing it.
class AbandonedTask : public std::runtime_error {
 public:
  AbandonedTask() : std::runtime_error("task abandoned: its completer was dropped") {}
};

template <class T>
class Task;
template <class T>
class Completer;

namespace detail {

class TaskStateBase {
 public:
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;

  void addRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      finalize();
      delete this;
    }
  }
  bool soleOwner() const noexcept { return refs_.load(std::memory_order_acquire) == 1; }

  bool isDone() const noexcept { return done_; }
  const std::exception_ptr& error() const noexcept { return error_; }

  // Marks the task observed; h resumes on the main loop once the task is done.
  void await(std::coroutine_handle<> h);
  void detach(std::string context);
  bool fail(std::exception_ptr error);

  void addCompleter() noexcept { completers_.fetch_add(1, std::memory_order_relaxed); }
  // True when that was the last Completer.
  bool dropCompleter() noexcept { return completers_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

 protected:
  TaskStateBase() = default;
  virtual ~TaskStateBase() = default;
  void finish();

 private:
  void finalize() noexcept;

  std::atomic<long> refs_{0};
  std::atomic<long> completers_{0};
  bool done_ = false;
  bool observed_ = false;
  bool detached_ = false;
  std::exception_ptr error_;
  std::vector<std::coroutine_handle<>> waiters_;
  std::string detachContext_;
};

// What a Task<T> stores; void tasks store a monostate.
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
class TaskState final : public TaskStateBase {
 public:
  // False when already complete (the value is dropped).
  bool complete(Stored<T> value) {
    if (isDone()) return false;
    value_.emplace(std::move(value));
    finish();
    return true;
  }
  std::optional<Stored<T>> value_;
};

// Intrusive reference to a TaskState.
template <class T>
class StateRef {
 public:
  StateRef() = default;
  static StateRef create() { return StateRef(new TaskState<T>()); }
  StateRef(const StateRef& o) noexcept : p_(o.p_) {
    if (p_) p_->addRef();
  }
  StateRef(StateRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  StateRef& operator=(StateRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~StateRef() {
    if (p_) p_->release();
  }
  TaskState<T>* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  explicit StateRef(TaskState<T>* p) : p_(p) { p_->addRef(); }
  TaskState<T>* p_ = nullptr;
};

template <class T>
class TaskAwaiter {
 public:
  TaskAwaiter(StateRef<T> state, bool mayMove) : state_(std::move(state)), mayMove_(mayMove) {}
  bool await_ready() const noexcept { return !state_; }
  void await_suspend(std::coroutine_handle<> h) { state_->await(h); }
  T await_resume() {
    if (!state_) throw std::logic_error("co_await on an empty Task");
    if (state_->error()) std::rethrow_exception(state_->error());
    if constexpr (!std::is_void_v<T>) {
      // An awaited temporary whose state nobody else can see gives its value away.
      if (mayMove_ && state_->soleOwner()) return std::move(*state_->value_);
      return *state_->value_;
    }
  }

 private:
  StateRef<T> state_;
  bool mayMove_;
};

template <class T>
class PromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  std::suspend_never initial_suspend() noexcept { return {}; }
  // The frame destroys itself at the end; the state outlives it as long as handles exist.
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { state_->fail(std::current_exception()); }

 protected:
  StateRef<T> state_ = StateRef<T>::create();
};

template <class T>
class Promise : public PromiseBase<T> {
 public:
  void return_value(T value) { this->state_->complete(std::move(value)); }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  void return_void() { this->state_->complete({}); }
};

}  // namespace detail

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

// Completes a task by hand, for wrapping callback APIs (method-channel replies, GLib async
// calls). Copyable: all copies complete the same task, and the first completion wins; later
// ones are ignored. When the last copy is dropped without completing, the task fails with
// AbandonedTask. Main thread only (copies may be moved, not used, elsewhere).
template <class T>
class Completer {
 public:
  Completer() : state_(detail::StateRef<T>::create()) { state_->addCompleter(); }
  Completer(const Completer& o) : state_(o.state_) {
    if (state_) state_->addCompleter();
  }
  Completer(Completer&& o) noexcept = default;
  Completer& operator=(Completer o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Completer() {
    if (state_ && state_->dropCompleter() && !state_->isDone()) {
      state_->fail(std::make_exception_ptr(AbandonedTask()));
    }
  }

  // Empty only for a moved-from Completer.
  Task<T> task() const { return Task<T>(state_); }
  bool isCompleted() const { return state_ && state_->isDone(); }

  void complete(detail::Stored<T> value)
    requires(!std::is_void_v<T>)
  {
    if (state_) state_->complete(std::move(value));
  }
  void complete()
    requires std::is_void_v<T>
  {
    if (state_) state_->complete({});
  }
  void fail(std::exception_ptr error) {
    if (state_) state_->fail(std::move(error));
  }

 private:
  detail::StateRef<T> state_;
};

}  // namespace narvo::core
