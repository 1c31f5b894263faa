#pragma once
// A Task coroutine's promise: how its body's co_return completes the task (task.hpp).
#include <utility>

#include "app/core/async/promise_base.hpp"

namespace narvo::core::detail {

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

}  // namespace narvo::core::detail
