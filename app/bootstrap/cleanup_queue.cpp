#include "app/bootstrap/cleanup_queue.hpp"

#include <utility>

namespace narvo::bootstrap {

using core::Task;

namespace {

Task<void> emptyChain() { co_return; }

Task<void> after(Task<void> previous, std::function<Task<void>()> wipe) {
  try {
    co_await previous;
  } catch (...) {
    // The runner logs its own failures; the next wipe runs anyway.
  }
  Task<void> current = wipe();
  co_await current;
}

}  // namespace

CleanupQueue::CleanupQueue() : last_(emptyChain()) {}

Task<void> CleanupQueue::enqueue(std::function<Task<void>()> wipe) {
  last_ = after(last_, std::move(wipe));
  return last_;
}

}  // namespace narvo::bootstrap
