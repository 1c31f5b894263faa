#pragma once
// The three steps of every piece: `early` on any thread, then `inOrder` on the calling thread in
// piece order (piece k once its early step is done, so the two overlap), then `late` on any
// thread. The steps of a piece may run on the CPU pool; the calling thread (which may be a pool
// worker) takes every step no worker has started and waits only for steps being run, never for
// a queued job. Rethrows the first failure once no step runs any more.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace narvo::sources {

class PiecePipeline {
 public:
  using Step = std::function<void(std::size_t)>;

  static void run(std::size_t count, const Step& early, const Step& inOrder, const Step& late);

  PiecePipeline(std::size_t count, const Step& early, const Step& late);

 private:
  // Task k < count is piece k's early step, count + k its late one. Runs it unless taken.
  void take(std::size_t task);
  void waitFor(std::size_t task);
  bool isDone(std::size_t task);
  // Runs the early step of the first of the two pieces after k that nobody took; false when
  // there is none.
  bool takeEarlyAfter(std::size_t k);
  bool failed();
  void fail(std::exception_ptr e);
  // Every step not started is taken here (skipped after a failure), so that a job that starts
  // later touches neither step; then the running ones are waited for.
  void finish();

  const std::size_t count_;
  std::vector<std::atomic<bool>> claimed_;
  std::vector<char> done_;
  const Step* early_;
  const Step* late_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t finished_ = 0;
  std::exception_ptr error_;
};

}  // namespace narvo::sources
