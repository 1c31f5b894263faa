#pragma once
// The part of a Task coroutine's promise that does not depend on how it returns (task.hpp).
#include <coroutine>
#include <exception>

#include "app/core/async/state_ref.hpp"

namespace narvo::core {
template <class T>
class Task;
}  // namespace narvo::core

namespace narvo::core::detail {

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

}  // namespace narvo::core::detail
