#include "app/core/async/worker_pool.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>

#include "app/core/async/uncaught_error.hpp"

namespace narvo::core {

WorkerPool::WorkerPool(std::size_t threads, std::string name) : name_(std::move(name)) {
  threads = std::max<std::size_t>(threads, 1);
  alive_ = threads;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(i); });
}

WorkerPool::~WorkerPool() { stop(/*waitForever=*/true, /*destroyQueued=*/true); }

bool WorkerPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      wake_.notify_one();
      return true;
    }
  }
  job = {};
  return false;
}

void WorkerPool::run(std::size_t index) {
  std::string threadName = (name_ + "-" + std::to_string(index + 1)).substr(0, 15);
  pthread_setname_np(pthread_self(), threadName.c_str());
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      postToMainLoop([error = std::current_exception()] { reportUncaughtError(error, "worker job"); });
    }
    job = {};
    lock.lock();
  }
  --alive_;
  exited_.notify_all();
}

void WorkerPool::stop(bool waitForever, bool destroyQueued) {
  std::deque<Job> dropped;
  bool allExited;
  {
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    if (destroyQueued) dropped.swap(queue_);
    wake_.notify_all();
    if (waitForever) {
      exited_.wait(lock, [this] { return alive_ == 0; });
    } else {
      exited_.wait_for(lock, std::chrono::seconds(1), [this] { return alive_ == 0; });
    }
    allExited = alive_ == 0;
  }
  dropped.clear();  // outside the lock: a dropped job's captures may submit or post
  for (std::thread& t : threads_) {
    // A thread stuck in a long job keeps running; the pool object must then outlive it.
    if (allExited) {
      t.join();
    } else {
      t.detach();
    }
  }
}

namespace {

// Queued jobs stay in the (leaked) queue: destroying them at exit would fail their tasks and
// call handlers while the rest of the process is being torn down.
WorkerPool* processPool(std::size_t threads, const char* name, void (*atExit)()) {
  auto* pool = new WorkerPool(threads, name);
  std::atexit(atExit);
  return pool;
}

// The cores this process may run on: a process limited to two (taskset, a container's CPU set)
// gets the pools of a two-core machine, not as many threads as the machine has.
unsigned cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

WorkerPool& WorkerPool::cpu() {
  static WorkerPool* pool = processPool(std::clamp(cores() - 1, 2u, 8u), "narvo-cpu",
                                        [] { cpu().stop(/*waitForever=*/false, /*destroyQueued=*/false); });
  return *pool;
}

WorkerPool& WorkerPool::io() {
  static WorkerPool* pool = processPool(std::clamp(cores() / 2, 2u, 4u), "narvo-io",
                                        [] { io().stop(/*waitForever=*/false, /*destroyQueued=*/false); });
  return *pool;
}

}  // namespace narvo::core
