#pragma once
// What `co_await task` runs (task.hpp).
#include <coroutine>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "app/core/async/state_ref.hpp"

namespace narvo::core::detail {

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

}  // namespace narvo::core::detail
