#pragma once
// A Task's completion state with its value (task.hpp).
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/core/async/task_state_base.hpp"

namespace narvo::core::detail {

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

}  // namespace narvo::core::detail
