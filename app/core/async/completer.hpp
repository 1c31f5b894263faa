#pragma once
// Completing a task by hand. Main thread only.
#include <exception>
#include <utility>

#include "app/core/async/abandoned_task.hpp"
#include "app/core/async/state_ref.hpp"
#include "app/core/async/task.hpp"

namespace narvo::core {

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
