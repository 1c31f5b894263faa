/*
 * Checks that jobs handed to runInBackground and runBlockingIo run on worker threads and that
 * their results, exceptions and abandonment come back through the awaited task. Tests that need a
 * certain overlap hold jobs at a mutex and condition variable shared through a shared_ptr, so the
 * outcome does not hang on scheduling luck. The two process-wide behaviours, exit with stuck jobs
 * and pool sizing, run in death-test children, where leaving the process or narrowing its cores
 * cannot disturb the other tests.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/async/abandoned_task.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

using test::AsyncTest;

struct JobReport {
  std::thread::id thread;
  bool onMain = true;
  std::string threadName;
};

struct Resumed {
  JobReport job;
  bool resumedOnMain = false;
};

JobReport reportThread() {
  // Linux limits a thread name to 16 bytes with its terminator, so this buffer holds the longest
  // one.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return JobReport{std::this_thread::get_id(), isMainThread(), name};
}

Task<Resumed> runAndReport(bool io) {
  Resumed r;
  if (io) {
    r.job = co_await runBlockingIo(reportThread);
  } else {
    r.job = co_await runInBackground(reportThread);
  }
  // Sampled after the co_await, so it tells where the coroutine was resumed, while r.job tells
  // where the job itself ran.
  r.resumedOnMain = isMainThread();
  co_return r;
}

TEST_F(AsyncTest, BackgroundWorkRunsOffTheMainThreadOnItsOwnPoolAndResumesOnTheMainThread) {
  struct Case {
    bool io;
    const char* prefix;
    WorkerPool& pool;
    std::size_t most;
  };
  for (const Case& c : {Case{false, "narvo-cpu-", WorkerPool::cpu(), 8}, Case{true, "narvo-io-", WorkerPool::io(), 4}}) {
    Resumed r = wait(runAndReport(c.io));
    EXPECT_NE(r.job.thread, std::this_thread::get_id());
    EXPECT_FALSE(r.job.onMain);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // rest of the name may differ per thread.
    EXPECT_EQ(r.job.threadName.rfind(c.prefix, 0), 0u) << r.job.threadName;
    EXPECT_TRUE(r.resumedOnMain);
    EXPECT_GE(c.pool.threadCount(), 2u);
    EXPECT_LE(c.pool.threadCount(), c.most);
  }
}

TEST_F(AsyncTest, FileWorkIsNotHeldUpByComputationThatFillsTheCpuPool) {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  auto longDecode = [gate] {
    std::unique_lock lock(gate->m);
    // The limit is longer than the 5 s allowed for the save below. If both kinds of work shared
    // threads, the save would time out before these jobs let go on their own.
    gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
  };
  std::vector<Task<void>> decodes;
  // One job more than there are threads: with 3 threads, three jobs block them all and the fourth
  // sits in the queue.
  for (std::size_t i = 0; i < WorkerPool::cpu().threadCount() + 1; ++i) decodes.push_back(runInBackground(longDecode));
  auto save = [] { return 7; };
  EXPECT_EQ(wait(runBlockingIo(save), std::chrono::seconds(5)), 7);
  {
    std::lock_guard lock(gate->m);
    gate->open = true;
    gate->cv.notify_all();
  }
  // Wait for the jobs to finish, so the CPU pool is free again for the tests that follow.
  for (auto& decode : decodes) wait(decode);
}

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int countOrThrow(const std::string& text) {
  if (text.empty()) throw ParseError("empty document");
  return static_cast<int>(text.size());
}

// The two forms that are safe with GCC 12: arguments instead of captures, or a named lambda.
Task<int> countWithArguments(std::string text) { co_return co_await runInBackground(countOrThrow, text); }
Task<int> countWithNamedLambda(std::string text) {
  auto job = [text] { return countOrThrow(text); };
  co_return co_await runInBackground(std::move(job));
}

TEST_F(AsyncTest, AJobsExceptionIsRethrownToTheAwaiter) {
  for (auto count : {&countWithArguments, &countWithNamedLambda}) {
    EXPECT_EQ(wait(count("abc")), 3);
    EXPECT_EQ(wait(count(std::string(100, 'x'))), 100);
    // Expecting the derived type, not just runtime_error, shows that the exception object crosses
    // threads unsliced.
    EXPECT_THROW(wait(count("")), ParseError);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(AsyncTest, JobsRunConcurrentlyAndOwnMoveOnlyCaptures) {
  // Two jobs that each wait for the other can only finish if they run at the same time.
  struct Rendezvous {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    bool meet() {
      std::unique_lock lock(m);
      ++arrived;
      cv.notify_all();
      // The first job to arrive sleeps; the second raises arrived to 2, wakes it and finds its own
      // condition already true. Run one after the other, the first would time out and return
      // false.
      return cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == 2; });
    }
  };
  auto rendezvous = std::make_shared<Rendezvous>();
  auto payload = std::make_unique<int>(41);
  Task<bool> a = runInBackground([rendezvous] { return rendezvous->meet(); });
  // The unique_ptr capture makes this lambda move-only, so it compiles only if the pool does not
  // need to copy jobs. 41 + 1 gives 42; -1 would mean the jobs did not meet.
  Task<int> b = runInBackground([rendezvous, payload = std::move(payload)] { return rendezvous->meet() ? *payload + 1 : -1; });
  EXPECT_TRUE(wait(a));
  EXPECT_EQ(wait(b), 42);
}

TEST_F(AsyncTest, DestroyingAPoolDropsQueuedJobsAndWaitsForTheRunningOne) {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  // A single thread guarantees that the second job stays queued as long as the first one holds the
  // gate.
  auto pool = std::make_unique<WorkerPool>(1, "test-pool");
  Task<int> running = runInBackground(*pool, [gate] {
    std::unique_lock lock(gate->m);
    gate->started = true;
    gate->cv.notify_all();
    gate->cv.wait(lock, [&] { return gate->open; });
    return 1;
  });
  Task<int> queued = runInBackground(*pool, [] { return 2; });
  {
    std::unique_lock lock(gate->m);
    // Without this wait the pool could be destroyed before the first job was picked up, and that
    // job would be dropped too.
    gate->cv.wait(lock, [&] { return gate->started; });
  }
  // The gate has to be opened from another thread, since reset() blocks this one. The 50 ms give
  // reset() time to begin while the job is still running.
  std::thread opener([gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(gate->m);
    gate->open = true;
    gate->cv.notify_all();
  });
  pool.reset();  // blocks until the running job returns
  opener.join();
  EXPECT_EQ(wait(running), 1);
  // A dropped job still settles its task, with AbandonedTask, so an awaiter is not left hanging.
  EXPECT_THROW(wait(queued), AbandonedTask);
}

TEST_F(AsyncTest, ProcessExitNeitherHangsOnAStuckJobNorRunsTheQueuedOnes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh child, not a fork of this one
  auto begin = std::chrono::steady_clock::now();
  // The child fills both pools with sleeping jobs, so the last job of each pool can only be
  // queued. Exit code 3 would mean that a queued job ran during shutdown; code 0 means that
  // neither did.
  EXPECT_EXIT(
      {
        auto stuck = [] { std::this_thread::sleep_for(std::chrono::minutes(1)); };
        auto neverRuns = [] { std::_Exit(3); };
        for (std::size_t i = 0; i < WorkerPool::cpu().threadCount(); ++i) detach(runInBackground(stuck), "stuck");
        for (std::size_t i = 0; i < WorkerPool::io().threadCount(); ++i) detach(runBlockingIo(stuck), "stuck");
        detach(runInBackground(neverRuns), "queued");
        detach(runBlockingIo(neverRuns), "queued");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Well below the one-minute sleep: an exit that joined the stuck threads would take about 60 s.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
}

// A process held to four cores (taskset, a container's CPU set) sizes its pools for four, not for
// every core of the machine.
TEST_F(AsyncTest, ThePoolsAreSizedByTheCoresTheProcessMayUse) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 5) GTEST_SKIP() << "needs five cores to tell four from all";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh child whose pools are not made yet
  const auto onFourCores = [&allowed] {
    cpu_set_t four;
    CPU_ZERO(&four);
    // Takes the first four cores of the allowed set, which need not start at 0 or be adjacent:
    // from 2, 3, 5, 8, 9 it picks 2, 3, 5, 8.
    for (int c = 0, left = 4; c < CPU_SETSIZE && left > 0; ++c) {
      if (!CPU_ISSET(c, &allowed)) continue;
      CPU_SET(c, &four);
      --left;
    }
    // The affinity is narrowed before the first call to cpu() or io(), because the pools are sized
    // when they are made. Code 4 keeps a failed setup apart from code 1, a wrong size.
    if (sched_setaffinity(0, sizeof four, &four) != 0) std::_Exit(4);
    std::_Exit(WorkerPool::cpu().threadCount() == 3 && WorkerPool::io().threadCount() == 2 ? 0 : 1);
  };
  EXPECT_EXIT(onFourCores(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace narvo::core
