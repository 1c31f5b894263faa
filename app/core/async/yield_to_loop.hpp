#pragma once
// `co_await yieldToLoop();` inside a long main-thread loop: the coroutine resumes on a later
// iteration, after the loop's pending layout and redraw (lower priority than posted work) ran.
// Main thread only. Each yield costs one loop iteration: yield every few milliseconds of work,
// not every item.
#include <coroutine>

#include "app/core/async/main_thread.hpp"

namespace narvo::core {

struct YieldToLoop {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const { detail::postAfterLowerPriorities(handle); }
  void await_resume() const noexcept {}
};

inline YieldToLoop yieldToLoop() { return {}; }

}  // namespace narvo::core
