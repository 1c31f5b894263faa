#pragma once
// Keeps every thread of a pool busy until released, so work queued behind it waits: a test
// decides what happens first instead of racing the workers, or shows that work went to the pool.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "app/core/async/worker_pool.hpp"

namespace narvo::test {

class PoolHold {
 public:
  explicit PoolHold(core::WorkerPool& pool) : state_(std::make_shared<State>()) {
    const std::size_t count = pool.threadCount();
    for (std::size_t i = 0; i < count; ++i)
      pool.submit([state = state_] {  // shares the state: the job may outlive the hold
        std::unique_lock lock(state->mutex);
        ++state->started;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
      });
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->started == count; });
  }
  ~PoolHold() { release(); }
  PoolHold(const PoolHold&) = delete;
  PoolHold& operator=(const PoolHold&) = delete;
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::size_t started = 0;
    bool released = false;
    std::mutex mutex;
    std::condition_variable changed;
  };
  std::shared_ptr<State> state_;
};

}  // namespace narvo::test
