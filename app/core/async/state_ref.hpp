/*
 * Holds one count on a TaskState per non-null handle: create() and copying add one, moving hands
 * it over, and destruction releases it.
 */
#pragma once
// A counted reference to a Task's completion state (task.hpp).
#include <utility>

#include "app/core/async/task_state.hpp"

namespace narvo::core::detail {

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
  // Taking o by value covers copy and move; the old state is released when o dies, so
  // self-assignment keeps the count balanced.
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

}  // namespace narvo::core::detail
