#pragma once
// Work off the main thread: fixed pools of named threads, each with one FIFO job queue, and
// runInBackground / runBlockingIo, which turn a plain synchronous function into a Task on the
// main loop. Two process pools keep kinds of work apart, so a long decode never holds up a save
// and a slow fsync never holds up a decode:
//   WorkerPool::cpu()  decoding, parsing, encoding, hashing, blur (runInBackground);
//   WorkerPool::io()   blocking file and database work: writes, fsync, renames, SQLite
//                      (runBlockingIo).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/unique_function.hpp"

namespace narvo::core {

class WorkerPool {
 public:
  using Job = UniqueFunction<void()>;

  // Starts `threads` (at least 1) threads named "<name>-<n>" (cut to 15 characters).
  WorkerPool(std::size_t threads, std::string name);
  // Drops the queued jobs (destroying them here), waits for the running ones, joins.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues job; it runs on one of the pool's threads and is destroyed there. Any thread.
  // After shutdown the job is destroyed at once on the caller's thread and false is returned.
  // A job that throws is reported to the uncaught handler on the main loop ("worker job").
  bool submit(Job job);
  std::size_t threadCount() const { return threads_.size(); }

  // The process pools, created on first use and never destroyed. At exit their queued jobs are
  // dropped without running and exit waits at most one second for running jobs before leaving
  // their threads behind.
  // cpu(): one thread per core this process may use but one, 2..8, named "narvo-cpu-<n>".
  static WorkerPool& cpu();
  // io(): half the cores, 2..4, named "narvo-io-<n>"; these threads mostly wait on the disk.
  static WorkerPool& io();

 private:
  void run(std::size_t index);
  void stop(bool waitForever, bool destroyQueued);

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable exited_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::size_t alive_ = 0;
  std::vector<std::thread> threads_;
};

namespace detail {
template <class R>
struct Outcome {
  std::optional<Stored<R>> value;
  std::exception_ptr error;
};
}  // namespace detail

// Runs fn(args...) on pool and completes the returned task on the main loop with its result,
// or with the exception it threw. fn and args are moved into the job: give it copies of what
// it needs, never references or pointers into main-thread state; they are destroyed on the
// worker. Call on the main thread.
//
//   co_await runInBackground(parsePlaylist, std::move(text));   // arguments, no captures
//   auto job = [path] { return readFile(path); };                // or a named lambda
//   co_await runInBackground(std::move(job));
// (A capturing lambda written inside the co_await expression is miscompiled by GCC 12: see
// task.hpp.)
template <class F, class... Args>
  requires std::is_invocable_v<F&, Args&...>
Task<std::invoke_result_t<F&, Args&...>> runInBackground(WorkerPool& pool, F fn, Args... args) {
  using R = std::invoke_result_t<F&, Args&...>;
  static_assert(!std::is_reference_v<R>, "runInBackground: return a value, not a reference");
  assertMainThread();
  Completer<R> done;
  Task<R> task = done.task();
  // A rejected job (pool stopped) is destroyed here, so the task fails with AbandonedTask.
  pool.submit([fn = std::move(fn), ... args = std::move(args), done = std::move(done)]() mutable {
    detail::Outcome<R> outcome;
    try {
      if constexpr (std::is_void_v<R>) {
        std::invoke(fn, args...);
        outcome.value.emplace();
      } else {
        outcome.value.emplace(std::invoke(fn, args...));
      }
    } catch (...) {
      outcome.error = std::current_exception();
    }
    // The Completer is only moved on this thread; it is used and destroyed on the main thread.
    postToMainLoop([done = std::move(done), outcome = std::move(outcome)]() mutable {
      if (outcome.error) {
        done.fail(outcome.error);
      } else if constexpr (std::is_void_v<R>) {
        done.complete();
      } else {
        done.complete(std::move(*outcome.value));
      }
    });
  });
  return task;
}

// runInBackground on the CPU pool: computation.
template <class F, class... Args>
  requires std::is_invocable_v<F&, Args&...>
Task<std::invoke_result_t<F&, Args&...>> runInBackground(F fn, Args... args) {
  return runInBackground(WorkerPool::cpu(), std::move(fn), std::move(args)...);
}

// runInBackground on the I/O pool: work that blocks on files or databases.
template <class F, class... Args>
  requires std::is_invocable_v<F&, Args&...>
Task<std::invoke_result_t<F&, Args&...>> runBlockingIo(F fn, Args... args) {
  return runInBackground(WorkerPool::io(), std::move(fn), std::move(args)...);
}

}  // namespace narvo::core
