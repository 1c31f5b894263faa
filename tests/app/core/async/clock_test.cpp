/*
 * Checks timers, delays and timeouts against a clock whose time the test moves by hand, so due
 * times can be compared to the exact millisecond. The fixture makes its FakeClock the default,
 * which is how delay(), Timer, PeriodicTimer and withTimeout() pick it up without being handed a
 * clock. Each test starts some work, advances the clock and compares what fired with the elapsed
 * time. The closing test leaves the fixture aside and runs the system clock on the real main loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/async/timer_handle.hpp"
#include "app/core/async/with_timeout.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using test::AsyncTest;

// The base TearDown() resets the default clock before the members here are destroyed, so the
// default does not point at a dead FakeClock.
class ClockTest : public test::AsyncTest {
 protected:
  void SetUp() override {
    // The base SetUp() has to run as well: it installs the handler that fills reports.
    AsyncTest::SetUp();
    setDefaultClock(&clock);
  }
  milliseconds elapsed() const { return duration_cast<milliseconds>(clock.now() - start); }

  FakeClock clock;
  // Declared after clock because its initialiser reads clock; members are initialised in
  // declaration order.
  TimePoint start = clock.now();
};

TEST_F(ClockTest, FakeClockFiresInTimeOrderIncludingTimersScheduledOnTheWay) {
  std::vector<std::string> fired;
  auto note = [&](std::string what) { fired.push_back(what + "@" + std::to_string(elapsed().count())); };
  clock.schedule(300ms, [&] { note("c"); });
  clock.schedule(100ms, [&] {
    note("a");
    clock.schedule(50ms, [&] { note("a+50"); });    // inside the span: fires in this advance
    clock.schedule(400ms, [&] { note("a+400"); });  // beyond it: stays pending
  });
  clock.schedule(100ms, [&] { note("b"); });  // same due time: scheduling order
  TimerHandle cancelled = clock.schedule(200ms, [&] { note("cancelled"); });
  cancelled.cancel();
  // Four timers were scheduled and one cancelled. Cancelling removes it at once, which leaves "a",
  // "b" and "c".
  EXPECT_EQ(clock.pendingTimers(), 3u);

  clock.advance(300ms);
  // "a" runs at 100 and adds timers due at 150 and 500. "b" shares the due time 100 and was
  // scheduled later, so it follows. The one at 150 fires within the same advance, and the one at
  // 500 is the timer still pending.
  EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "b@100", "a+50@150", "c@300"}));
  EXPECT_EQ(clock.pendingTimers(), 1u);
  EXPECT_EQ(elapsed(), 300ms);
  EXPECT_EQ(clock.wallNow(), FakeClock::defaultWallStart() + 300ms);
  // Moving the wall time leaves timers alone: the next 200 ms bring the elapsed time from 300 to
  // 500, where "a+400" is due, while the wall time goes on from its new value.
  clock.setWallTime(FakeClock::defaultWallStart() + 24h);
  clock.advance(200ms);
  EXPECT_EQ(fired.back(), "a+400@500");
  EXPECT_EQ(clock.wallNow(), FakeClock::defaultWallStart() + 24h + 200ms);
}

// Records the time since its start after each of two delays. The frame shares ownership of marks,
// so the vector outlives the caller's handle if need be.
Task<void> twoDelays(std::shared_ptr<std::vector<long>> marks) {
  Clock& clock = defaultClock();
  auto t0 = clock.now();
  co_await delay(100ms);
  marks->push_back(duration_cast<milliseconds>(clock.now() - t0).count());
  co_await delay(100ms);
  marks->push_back(duration_cast<milliseconds>(clock.now() - t0).count());
}

TEST_F(ClockTest, DelaysCompleteAtTheirDueTimeAndNotBefore) {
  auto marks = std::make_shared<std::vector<long>>();
  auto out = watch(twoDelays(marks));
  clock.advance(99ms);
  EXPECT_TRUE(marks->empty());
  // One advance covers both: the coroutine resumes at 100 and its second delay falls inside.
  clock.advance(101ms);
  EXPECT_EQ(*marks, (std::vector<long>{100, 200}));
  runPosted();
  EXPECT_TRUE(out->done);
  EXPECT_FALSE(out->error);
}

TEST_F(ClockTest, DebounceFiresOnceAfterTheLastRestart) {
  Timer debounce;
  std::vector<long> saves;
  // Each start() replaces the pending deadline. Changes come at 0, 300 and 500, so the only save
  // falls at 500 + 600 = 1100.
  auto change = [&] { debounce.start(600ms, [&] { saves.push_back(elapsed().count()); }); };
  change();
  clock.advance(300ms);
  change();
  clock.advance(200ms);
  change();
  EXPECT_TRUE(debounce.isActive());
  clock.advance(599ms);
  EXPECT_TRUE(saves.empty());
  clock.advance(1ms);
  EXPECT_EQ(saves, std::vector<long>{1100});
  EXPECT_FALSE(debounce.isActive());
  clock.advance(5s);
  EXPECT_EQ(saves.size(), 1u);

  {
    Timer dies;
    dies.start(10ms, [&] { saves.push_back(-1); });
  }
  clock.advance(20ms);
  EXPECT_EQ(saves.size(), 1u) << "a destroyed Timer never fires";
}

TEST_F(ClockTest, PeriodicTimerTicksEveryPeriodUntilCancelledFromItsCallback) {
  PeriodicTimer ticker;
  std::vector<long> ticks;
  // Cancelling from inside the third callback must also stop the next tick: the advance covers ten
  // periods, yet nothing fires after 300 and no timer stays pending.
  ticker.start(100ms, [&] {
    ticks.push_back(elapsed().count());
    if (ticks.size() == 3) ticker.cancel();
  });
  clock.advance(1s);
  EXPECT_EQ(ticks, (std::vector<long>{100, 200, 300}));
  EXPECT_FALSE(ticker.isActive());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Fires every timer `late` after it was due, as the real main loop does under load.
class LateClock final : public Clock {
 public:
  LateClock(FakeClock& base, Duration late) : late(late), base_(base) {}
  TimePoint now() const override { return base_.now(); }
  WallTime wallNow() const override { return base_.wallNow(); }
  TimerHandle schedule(Duration after, std::function<void()> fn) override {
    return base_.schedule(after + late, std::move(fn));
  }
  // Public so that a test can change it midway. It is added when a timer is scheduled, so timers
  // already pending keep the lateness they were given.
  Duration late;

 private:
  FakeClock& base_;
};

TEST_F(ClockTest, PeriodicTimerKeepsItsDeadlinesWhenRunsComeLate) {
  LateClock late(clock, 7ms);
  PeriodicTimer ticker(late);
  std::vector<long> ticks;
  ticker.start(100ms, [&] { ticks.push_back(elapsed().count()); });
  clock.advance(450ms);
  // Each tick is timed from its deadline and not from the late run before it: the run at 107 aims
  // for 200 and comes at 207. Timing from the run itself would give 214.
  EXPECT_EQ(ticks, (std::vector<long>{107, 207, 307, 407})) << "no drift from the late runs";

  // One run 250 ms late: the deadlines of 700 and 800 have passed by then and are skipped.
  late.late = 250ms;
  clock.advance(100ms);  // 507, its successor now comes at 850
  late.late = 7ms;
  clock.advance(400ms);
  // The run at 507 schedules the deadline of 600 while the lateness is 250, which gives 850. By
  // then the next deadline ahead is 900, and with the lateness back at 7 it runs at 907.
  EXPECT_EQ(ticks, (std::vector<long>{107, 207, 307, 407, 507, 850, 907}));
}

TEST_F(ClockTest, WithTimeoutFiresExactlyAtTheDeadline) {
  Completer<int> never;
  auto out = watch(withTimeout(never.task(), 2s, "Os dados locais demoraram demais para abrir"));
  clock.advance(1999ms);
  runPosted();
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  runPosted();
  ASSERT_TRUE(out->done);
  EXPECT_THROW(std::rethrow_exception(out->error), TimeoutError);
  EXPECT_EQ(test::errorText(*out), "Os dados locais demoraram demais para abrir");

  // The original goes on; its late failure counts as observed.
  EXPECT_TRUE(never.task().valid());
  // withTimeout() has already failed with its own error, so this failure has no one left to
  // receive it; it must still not show up as an unobserved task.
  never.fail(std::make_exception_ptr(std::runtime_error("late failure")));
  runPosted();
  EXPECT_TRUE(reports.empty());
}

Task<int> slowValue(int v, Duration after) {
  co_await delay(after);
  co_return v;
}

TEST_F(ClockTest, WithTimeoutPassesThroughAResultThatComesFirst) {
  auto out = watch(withTimeout(slowValue(7, 500ms), 1s));
  clock.advance(500ms);
  runPosted();
  ASSERT_TRUE(out->done);
  EXPECT_EQ(*out->value, 7);
  EXPECT_EQ(clock.pendingTimers(), 0u) << "the deadline timer is dropped";

  auto continued = std::make_shared<bool>(false);
  // The flag is a parameter, not a capture: the closure is a temporary that dies at the end of
  // this statement, while parameters are copied into the coroutine frame and outlive the
  // suspension.
  auto original = [](std::shared_ptr<bool> flag) -> Task<void> {
    co_await delay(3s);
    *flag = true;
  }(continued);
  auto timedOut = watch(withTimeout(original, 1s));
  auto fallback = watch(withTimeoutOr(slowValue(1, 10s), 1s, [] { return -1; }));
  clock.advance(1s);
  runPosted();
  EXPECT_THROW(std::rethrow_exception(timedOut->error), TimeoutError);
  EXPECT_EQ(test::errorText(*timedOut), "operation timed out");
  EXPECT_EQ(*fallback->value, -1);
  // The original began at 500 ms and waits 3 s, so it is due at 3500. The clock stands at 1500
  // here, and this advance just reaches it.
  clock.advance(2s);
  EXPECT_TRUE(*continued) << "a timeout does not stop the original task";
  EXPECT_TRUE(original.isReady());
}

// Uses AsyncTest directly, because ClockTest would have put its FakeClock in place as the default.
TEST_F(AsyncTest, SystemClockDelaysOnTheRealLoop) {
  SystemClock& real = systemClock();
  EXPECT_EQ(&defaultClock(), &real);
  auto begin = real.now();
  wait(delay(30ms));
  EXPECT_GE(real.now() - begin, 30ms);

  bool fired = false;
  TimerHandle handle = real.schedule(10ms, [&] { fired = true; });
  EXPECT_TRUE(handle.isActive());
  handle.cancel();
  EXPECT_FALSE(handle.isActive());
  // Runs well past the 10 ms due time, so a timer that survived cancel() would have fired by now.
  narvo::test::runMainLoopFor(40ms);
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace narvo::core
