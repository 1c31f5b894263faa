#pragma once
// The completion state every Task shares with its awaiters and completers, whatever its value
// type (task.hpp). The reference count is atomic; everything else is main-thread only.
#include <atomic>
#include <coroutine>
#include <exception>
#include <string>
#include <vector>

namespace narvo::core::detail {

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

}  // namespace narvo::core::detail
