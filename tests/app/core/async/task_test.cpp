/*
 * Pins down the contract of Task, Completer and detach(). A coroutine runs at once up to its first
 * suspension, and from then on it is resumed through the main loop's queue and not from inside the
 * call that completes what it awaits. The tests therefore complete a gate, then drive the loop
 * with wait() or runPosted() before looking at results. Failures either reach an awaiter or end up
 * in the fixture's reports, and several tests count those reports to catch losses and duplicates.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/async/abandoned_task.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/task.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

using test::AsyncTest;
using Log = std::shared_ptr<std::vector<std::string>>;

Log makeLog() { return std::make_shared<std::vector<std::string>>(); }

// Logs on both sides of one await, so a test can see when the body starts and when it resumes. The
// result is twice the gate's value: 21 gives 42.
Task<int> logAround(Log log, Task<int> gate) {
  log->push_back("start");
  int v = co_await gate;
  log->push_back("resumed " + std::to_string(v));
  co_return v * 2;
}

TEST_F(AsyncTest, StartsEagerlyAndRunsUpToTheFirstSuspension) {
  Log log = makeLog();
  Completer<int> gate;
  Task<int> task = logAround(log, gate.task());
  log->push_back("returned to caller");
  EXPECT_EQ(*log, (std::vector<std::string>{"start", "returned to caller"}));
  EXPECT_FALSE(task.isReady());

  gate.complete(21);
  EXPECT_EQ(log->size(), 2u) << "the continuation must not run inside complete()";
  EXPECT_EQ(wait(task), 42);
  EXPECT_EQ(log->back(), "resumed 21");
}

TEST_F(AsyncTest, AwaitingACompletedTaskStillResumesThroughTheLoop) {
  Log log = makeLog();
  Task<int> task = logAround(log, Task<int>::fromValue(5));
  EXPECT_EQ(*log, std::vector<std::string>{"start"});
  EXPECT_FALSE(task.isReady());
  // Completing this task needs only one drain of the queue, even though the awaited value was
  // there from the start.
  runPosted();
  EXPECT_TRUE(task.isReady());
  EXPECT_EQ(wait(task), 10);
}

// Changes its own copy after the await; if awaiters shared the stored value, the element added
// here would show up in the others' results.
Task<std::vector<int>> appendAndReturn(Task<std::vector<int>> source, int extra) {
  std::vector<int> mine = co_await source;
  mine.push_back(extra);
  co_return mine;
}

TEST_F(AsyncTest, EveryAwaiterGetsItsOwnCopyOfTheValue) {
  Completer<std::vector<int>> source;
  Task<std::vector<int>> a = appendAndReturn(source.task(), 1);
  Task<std::vector<int>> b = appendAndReturn(source.task(), 2);
  source.complete({7});
  EXPECT_EQ(wait(a), (std::vector<int>{7, 1}));
  EXPECT_EQ(wait(b), (std::vector<int>{7, 2}));
  // A late awaiter, after completion, sees the untouched value.
  EXPECT_EQ(wait(appendAndReturn(source.task(), 3)), (std::vector<int>{7, 3}));
}

Task<int> throwsDeep(Task<void> gate) {
  co_await gate;
  throw std::out_of_range("deep failure");
}
// The error passes through here and through top() with no handler in either, so each level has to
// carry the original exception onward as its own outcome.
Task<int> middle(Task<void> gate) { co_return 1 + co_await throwsDeep(gate); }
Task<std::string> top(Task<void> gate) {
  int v = co_await middle(gate);
  co_return std::to_string(v);
}

TEST_F(AsyncTest, ExceptionsKeepTheirTypeAcrossSeveralLevels) {
  Completer<void> gate;
  Task<std::string> task = top(gate.task());
  gate.complete();
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          wait(task);
        } catch (const std::out_of_range& e) {
          EXPECT_STREQ(e.what(), "deep failure");
          throw;
        }
      },
      std::out_of_range);
  // Reading the outcome leaves the error stored in the task, but having been awaited it is not
  // reported as uncaught.
  EXPECT_TRUE(task.hasError());
  EXPECT_TRUE(reports.empty());
}

Task<int> addOne(Task<int> previous) { co_return co_await previous + 1; }

Task<long> sumOfReadyTasks(int count) {
  long sum = 0;
  for (int i = 0; i < count; ++i) sum += co_await Task<int>::fromValue(i);
  co_return sum;
}

TEST_F(AsyncTest, LongChainsNeitherRecurseNorOverflowTheStack) {
  constexpr int kLength = 100000;
  // Each task awaits the previous one; completing the first must not resume them all inline.
  Completer<int> first;
  Task<int> last = first.task();
  // Builds 100000 suspended coroutines, each waiting on the one before and adding 1, so a start of
  // 0 ends as 100000. Resuming them inside one another would need a stack that deep.
  for (int i = 0; i < kLength; ++i) last = addOne(last);
  first.complete(0);
  EXPECT_EQ(wait(last, std::chrono::seconds(60)), kLength);

  // The opposite shape: one coroutine with 100000 awaits on ready tasks. The expected sum 0 + 1 +
  // ... + 99999 is worked out in long, since the product would overflow a 32-bit int.
  EXPECT_EQ(wait(sumOfReadyTasks(kLength), std::chrono::seconds(60)), long(kLength) * (kLength - 1) / 2);
}

// Counts live instances: a frame's locals are destroyed exactly when the frame is.
struct LiveCounter {
  static inline int live = 0;
  LiveCounter() { ++live; }
  // Copies count too, because the destructor runs for them as well; otherwise live would drop
  // below the true number.
  LiveCounter(const LiveCounter&) { ++live; }
  ~LiveCounter() { --live; }
};

// The counter is created before the await, so it stays in the suspended frame and goes when the
// frame does, on the returning path and the throwing one alike.
Task<int> holdsCounter(Task<void> gate, bool fail) {
  LiveCounter local;
  co_await gate;
  if (fail) throw std::runtime_error("failed after the gate");
  co_return 1;
}

TEST_F(AsyncTest, FramesEndExactlyOnceWhetherHandlesGoFirstOrLast) {
  struct Case {
    const char* name;
    bool dropHandleBeforeCompletion;
    bool fail;
  };
  for (Case c : {Case{"handle dropped first", true, false}, Case{"handle kept", false, false},
                 Case{"handle dropped first, failing", true, true}, Case{"handle kept, failing", false, true}}) {
    SCOPED_TRACE(c.name);
    // Each case counts its own reports, so those of the case before must go.
    reports.clear();
    Completer<void> gate;
    Task<int> task = holdsCounter(gate.task(), c.fail);
    EXPECT_EQ(LiveCounter::live, 1);
    if (c.dropHandleBeforeCompletion) task = Task<int>();
    EXPECT_EQ(LiveCounter::live, 1) << "a suspended frame lives on without handles";
    gate.complete();
    runPosted();
    EXPECT_EQ(LiveCounter::live, 0);
    // Where the handle was dropped, task is an empty handle and reports not ready; where it was
    // kept, it sees the completion.
    EXPECT_EQ(task.isReady(), !c.dropHandleBeforeCompletion);
    task = Task<int>();
    // A failure nobody awaited is reported once the last handle is gone, never twice.
    EXPECT_EQ(reports.size(), c.fail ? 1u : 0u);
  }
}

TEST_F(AsyncTest, CompleterKeepsTheFirstCompletionAndFailsWhenAbandoned) {
  Completer<std::string> completer;
  Completer<std::string> copy = completer;
  Task<std::string> task = completer.task();
  // Copies of a completer share one task: completing through the copy settles it, and the later
  // complete() and fail() on the original are ignored.
  copy.complete("first");
  completer.complete("second");
  completer.fail(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_EQ(wait(task), "first");

  Task<int> abandoned;
  {
    // Both copies go at the closing brace without completing, which fails the task with
    // AbandonedTask so that its awaiter does not hang.
    Completer<int> a;
    Completer<int> b = a;
    abandoned = a.task();
  }
  EXPECT_THROW(wait(abandoned), AbandonedTask);

  EXPECT_THROW(wait(Task<void>::fromError(std::make_exception_ptr(std::logic_error("x")))), std::logic_error);
  EXPECT_THROW(wait(Task<int>()), std::logic_error) << "awaiting an empty handle";
  EXPECT_TRUE(reports.empty());
}

Task<void> failsAfter(Task<void> gate, std::string message) {
  co_await gate;
  throw std::runtime_error(message);
}

// Fails during the eager first run, so the caller gets back a task that already holds the error.
// The unreachable co_return is what makes this a coroutine; without it the exception would leave
// the call itself.
Task<void> failsAtOnce() {
  throw std::runtime_error("failed before suspending");
  co_return;
}

TEST_F(AsyncTest, UnobservedAndDetachedFailuresReachTheHandlerExactlyOnce) {
  {
    // Nobody awaits and nobody detaches: reported when the handle goes.
    Task<void> t = failsAtOnce();
    EXPECT_TRUE(reports.empty()) << "not while a handle could still be awaited";
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].context, "unobserved task");
  EXPECT_EQ(reports[0].what, "failed before suspending");

  // Detached before failing: reported when it fails, with the caller's context.
  reports.clear();
  Completer<void> gate;
  Task<void> kept = failsAfter(gate.task(), "refresh failed");
  detach(kept, "refreshing the catalogue");
  gate.complete();
  runPosted();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].context, "refreshing the catalogue");
  kept = Task<void>();
  // The task has already failed, so detach() reports at once and no drain is needed before the
  // count is checked.
  detach(Task<void>::fromError(std::make_exception_ptr(std::runtime_error("already failed"))), "late detach");
  ASSERT_EQ(reports.size(), 2u) << "dropping a detached task does not report again";
  EXPECT_EQ(reports[1].context, "late detach");

  // Awaited failures and cancellations are not uncaught.
  reports.clear();
  EXPECT_THROW(wait(failsAtOnce()), std::runtime_error);
  // A cancellation is filtered out on both routes: when detached, as here, and when its last
  // handle is dropped unawaited, as below.
  detach(Task<void>::fromError(std::make_exception_ptr(OperationCancelled())), "cancelled");
  { Task<int> cancelled = Task<int>::fromError(std::make_exception_ptr(OperationCancelled())); }
  EXPECT_TRUE(reports.empty());
}

TEST_F(AsyncTest, TheDefaultHandlerWritesOneLineAndTheProcessGoesOn) {
  // Null selects the default handler, which writes to stderr. TearDown() puts the earlier handler
  // back afterwards.
  setUncaughtErrorHandler(nullptr);
  testing::internal::CaptureStderr();
  detach(failsAtOnce(), "background save");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "narvo: uncaught error (background save): failed before suspending\n");
}

TEST_F(AsyncTest, MainThreadIdentityAndPostingFromAnotherThread) {
  EXPECT_TRUE(isMainThread());
  // Starts as true so that the false expected later can only have come from the other thread.
  bool onMainFromThread = true;
  bool postedRanOnMain = false;
  std::thread other([&] {
    onMainFromThread = isMainThread();
    postToMainLoop([&] { postedRanOnMain = isMainThread(); });
  });
  other.join();
  EXPECT_FALSE(onMainFromThread);
  // The loop is asleep in poll(); the post must wake it.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return postedRanOnMain; }, std::chrono::seconds(5)));
}

TEST_F(AsyncTest, AssertMainThreadAbortsOffTheMainThread) {
  if (!mainThreadChecksEnabled()) GTEST_SKIP() << "built without NARVO_CHECKS";
  // The threadsafe style runs the death test in a freshly started process, which suits a statement
  // that creates a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([] { assertMainThread(); }).join(), "must run on the main thread");
}

TEST_F(AsyncTest, APostedCallbackThatThrowsIsReported) {
  // The exception must stop at the queue: the callback posted after it still runs in the same
  // drain, and the error arrives as a report.
  postToMainLoop([] { throw std::runtime_error("posted boom"); });
  bool after = false;
  postToMainLoop([&] { after = true; });
  runPosted();
  EXPECT_TRUE(after);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].context, "posted callback");
}

}  // namespace
}  // namespace narvo::core
