/*
 * Checks how cancelling a source reaches the work that holds one of its tokens: a pending delay,
 * registered callbacks and a job on a worker thread. The delays run on a local FakeClock, so their
 * time moves only through advance(), and runPosted() then lets the awaiting coroutine record its
 * outcome. The worker job uses a real thread and polls its token, with wait() driving the main
 * loop until the job's error comes back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/async/worker_pool.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using test::AsyncTest;

TEST_F(AsyncTest, CancellingWakesADelayEarlyAndDropsItsTimer) {
  FakeClock clock;
  CancellationSource source;
  auto out = watch(delay(10s, clock, source.token()));
  clock.advance(1s);
  EXPECT_EQ(clock.pendingTimers(), 1u);
  // The timer goes inside cancel() itself: the count falls from 1 to 0 before any posted work
  // runs. The outcome is read only after runPosted().
  source.cancel();
  EXPECT_EQ(clock.pendingTimers(), 0u);
  runPosted();
  ASSERT_TRUE(out->done);
  EXPECT_THROW(std::rethrow_exception(out->error), OperationCancelled);

  // Already cancelled: fails without scheduling anything.
  auto early = watch(delay(1s, clock, source.token()));
  EXPECT_EQ(clock.pendingTimers(), 0u);
  runPosted();
  EXPECT_THROW(std::rethrow_exception(early->error), OperationCancelled);

  // A delay that finishes first leaves nothing registered behind.
  CancellationSource later;
  auto finished = watch(delay(1s, clock, later.token()));
  clock.advance(1s);
  EXPECT_TRUE(finished->done && !finished->error);
  later.cancel();
  runPosted();
  EXPECT_TRUE(reports.empty());
}

TEST_F(AsyncTest, RegistrationsRunOnceAndUnregisterWhenDropped) {
  CancellationSource source;
  CancellationToken token = source.token();
  std::vector<std::string> calls;
  CancellationRegistration kept = token.onCancel([&] { calls.push_back("kept"); });
  { CancellationRegistration dropped = token.onCancel([&] { calls.push_back("dropped"); }); }
  CancellationRegistration victim;
  // Registered ahead of victim so that it runs first. The lambda holds victim by reference because
  // victim is still empty here and is filled just below.
  CancellationRegistration remover = token.onCancel([&] {
    calls.push_back("remover");
    victim.reset();  // unregisters one that would run after it
  });
  victim = token.onCancel([&] { calls.push_back("victim"); });
  // A throwing callback goes to the uncaught-error handler and does not end the round, so "last"
  // still runs.
  CancellationRegistration thrower = token.onCancel([] { throw std::runtime_error("callback boom"); });
  CancellationRegistration last = token.onCancel([&] { calls.push_back("last"); });

  EXPECT_FALSE(token.isCancelled());
  EXPECT_NO_THROW(token.throwIfCancelled());
  source.cancel();
  // The second cancel() runs nothing again: each name appears once in calls and the throwing
  // callback left a single report.
  source.cancel();
  EXPECT_EQ(calls, (std::vector<std::string>{"kept", "remover", "last"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].context, "cancellation callback");
  EXPECT_TRUE(token.isCancelled());
  EXPECT_THROW(token.throwIfCancelled(), OperationCancelled);

  // On a token already cancelled, onCancel() runs the callback at once, before it returns.
  CancellationRegistration immediate = token.onCancel([&] { calls.push_back("after cancel"); });
  EXPECT_EQ(calls.back(), "after cancel");

  CancellationToken none;
  EXPECT_FALSE(none.canBeCancelled());
  EXPECT_FALSE(none.isCancelled());
}

TEST_F(AsyncTest, AWorkerJobSeesCancellationFromTheMainThread) {
  CancellationSource source;
  std::atomic<bool> started{false};
  Task<int> job = runInBackground([token = source.token(), &started] {
    started = true;
    int rounds = 0;
    while (!token.isCancelled()) {
      std::this_thread::sleep_for(1ms);
      ++rounds;
    }
    // The loop ends only on cancellation, so this throws OperationCancelled, which travels through
    // the task to the waiting main thread.
    token.throwIfCancelled();
    return rounds;
  });
  while (!started) std::this_thread::yield();
  source.cancel();
  EXPECT_THROW(wait(job), OperationCancelled);
}

}  // namespace
}  // namespace narvo::core
