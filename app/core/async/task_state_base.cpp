/*
 * Moves a task to done exactly once and decides when its failure is reported. Finishing hands the
 * waiting coroutines to postResume; a failure is reported when the task is detached or, if nobody
 * observed it, when the last reference goes.
 */
#include "app/core/async/task_state_base.hpp"

#include <stdexcept>
#include <utility>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/uncaught_error.hpp"

namespace narvo::core::detail {
namespace {

// Cancellation is how an operation is told to stop, not a failure anyone must hear about.
bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const OperationCancelled&) {
    return true;
  } catch (...) {
    return false;
  }
}

void reportFailure(const std::exception_ptr& error, const std::string& context) noexcept {
  if (!isCancellation(error)) reportUncaughtError(error, context);
}

}  // namespace

void TaskStateBase::await(std::coroutine_handle<> h) {
  assertMainThread();
  observed_ = true;
  // An already finished task takes the same postResume route, so awaiters are treated alike
  // whether they arrive early or late.
  if (done_) {
    postResume(h);
  } else {
    waiters_.push_back(h);
  }
}

void TaskStateBase::detach(std::string context) {
  assertMainThread();
  if (detached_) return;
  detached_ = true;
  observed_ = true;
  detachContext_ = std::move(context);
  // Covers a task that failed before it was detached; a later failure is reported by finish().
  // Since observed_ is also set, finalize() does not report it again.
  if (done_ && error_) reportFailure(error_, detachContext_);
}

bool TaskStateBase::fail(std::exception_ptr error) {
  if (done_) return false;
  if (!error) error = std::make_exception_ptr(std::logic_error("task failed with an empty exception_ptr"));
  error_ = std::move(error);
  finish();
  return true;
}

void TaskStateBase::finish() {
  assertMainThread();
  done_ = true;
  std::vector<std::coroutine_handle<>> waiters;
  // Emptied before any handle is posted, so no handle can be posted twice.
  waiters.swap(waiters_);
  for (auto h : waiters) postResume(h);
  if (detached_ && error_) reportFailure(error_, detachContext_);
}

void TaskStateBase::finalize() noexcept {
  if (done_ && error_ && !observed_) reportFailure(error_, "unobserved task");
}

}  // namespace narvo::core::detail
