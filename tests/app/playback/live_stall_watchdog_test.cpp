// The live stall watchdog's decision table, driven tick by tick on a millisecond clock.
#include "app/playback/live_channel_player.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The stall watchdog's escalation state as the tests read it: test support, outside the product
// class.
namespace narvo::playback::test {

struct LiveStallWatchdogTestAccess {
  static int escalationCount(const LiveStallWatchdog& w) { return w.escalationCount_; }
  static bool waitingForFirstData(const LiveStallWatchdog& w) { return w.waitingForFirstData_; }
  static std::int64_t graceUntil(const LiveStallWatchdog& w) { return w.graceUntil_; }
};

}  // namespace narvo::playback::test

namespace narvo::playback {
namespace {

using S = LivePlaybackState;
using A = StallAction;
using WatchdogAccess = test::LiveStallWatchdogTestAccess;

// The rows fill these fields by position, so their order matters. Times are absolute milliseconds
// from a start at 0, and bufferedEnd comes last so that rows not concerned with it can leave it
// out.
struct Tick {
  std::int64_t now;
  S state;
  std::int64_t position = 0;
  std::int64_t bufferAhead = 0;
  bool active = true;
  A expected = A::none;
  std::int64_t bufferedEnd = -1;  // unknown unless given
};

// Starts the watchdog at 0 and checks each tick's answer.
void play(const char* label, const std::vector<Tick>& ticks) {
  // Each scenario gets a fresh watchdog, while its ticks share one: a row's answer depends on the
  // rows before it.
  LiveStallWatchdog w;
  w.start(0);
  for (const Tick& t : ticks)
    EXPECT_EQ(w.evaluate(t.now, t.bufferAhead, t.active, t.position, t.state, t.bufferedEnd), t.expected)
        << label << " at " << t.now << " ms";
}

// The limits are exclusive. A stall scenario has a quiet tick at the limit and the reaction 1 ms
// later, and the tick at 3999 shows the last millisecond of the 4 s start grace.
TEST(LiveStallWatchdog, DecisionTable) {
  play("quiet within the start grace", {{1000, S::ended}, {3999, S::buffering}});
  // Progress dates from 4000, so 9000 is exactly 5 s and passes, while 9001 does not. The backoff
  // then runs from 9001 to 17001, and the ended state is ignored until that moment.
  play("frozen for 5.001 s, then quiet for the 8 s backoff",
       {{4000, S::ready, 100}, {9000, S::ready, 100}, {9001, S::ready, 100, 0, true, A::reconnect},
        {17000, S::ended}, {17001, S::ended, 0, 0, true, A::reconnect}});
  play("an ended live stream is reopened at once", {{4000, S::ended, 0, 0, true, A::reconnect}});
  // A buffer that shrinks from 500 to 400 is no growth, so the 6 s limit holds: 10001 - 4000 =
  // 6001.
  play("buffering with a flat buffer: 6 s",
       {{4000, S::buffering, 0, 500}, {10000, S::buffering, 0, 500}, {10001, S::buffering, 0, 400, true, A::reconnect}});
  play("buffering with a growing buffer: 20 s",
       {{4000, S::buffering, 0, 100}, {10001, S::buffering, 0, 200}, {24000, S::buffering, 0, 300},
        {24001, S::buffering, 0, 400, true, A::reconnect}});
  // Growth up to 8000 does not restart the count. Once the buffer is flat, the 6 s are measured
  // from the start of buffering at 4000.
  play("a growing buffer that stops growing falls back to 6 s",
       {{4000, S::buffering, 0, 100}, {8000, S::buffering, 0, 200}, {10001, S::buffering, 0, 200, true, A::reconnect}});
  // Going from 10000 to 8000 counts as a new beginning, so the 5 s run from 8000 and end after
  // 13000.
  play("a jump back of 2 s is a restart, not a stall",
       {{4000, S::ready, 10000}, {8000, S::ready, 8000}, {13000, S::ready, 8000}, {13001, S::ready, 8000, 0, true, A::reconnect}});
  // Going back 500 leaves the progress time at 4000, so the stall is due at 9001.
  play("a jump back of 0.5 s with no advance for 5 s is a stall",
       {{4000, S::ready, 10000}, {8000, S::ready, 9500}, {9001, S::ready, 9500, 0, true, A::reconnect}});
  // The first active tick after the pause, at 13000, becomes the new base. Counting on from 8000
  // would already give a stall at 18000.
  play("inactive checks reset the progress",
       {{4000, S::ready, 100}, {8000, S::ready, 100, 0, false}, {13000, S::ready, 100}, {18000, S::ready, 100},
        {18001, S::ready, 100, 0, true, A::reconnect}});
  // A connection that goes silent: the data stops at 5 s, the picture plays the buffer out and
  // buffering starts at 8 s; the stall counts from the data's last arrival.
  play("buffering after the data stopped counts from the last data",
       {{4000, S::ready, 1000, 2000, true, A::none, 3000}, {5000, S::ready, 2000, 2000, true, A::none, 4000},
        {6000, S::ready, 3000, 1000, true, A::none, 4000}, {8000, S::buffering, 3900, 100, true, A::none, 4000},
        {11000, S::buffering, 3900, 100, true, A::none, 4000}, {11001, S::buffering, 3900, 100, true, A::reconnect, 4000}});
  // The buffered end last grows at 6000, from 1800 to 2100, in the same tick that buffering
  // begins.
  play("data that came in until buffering started: 6 s from there",
       {{4000, S::ready, 1000, 500, true, A::none, 1500}, {5000, S::ready, 1500, 300, true, A::none, 1800},
        {6000, S::buffering, 1700, 400, true, A::none, 2100}, {12000, S::buffering, 1700, 400, true, A::none, 2100},
        {12001, S::buffering, 1700, 400, true, A::reconnect, 2100}});
  // A server that accepts and sends nothing: no buffer, no picture, the buffered end unknown.
  play("a source that never sent data gives up at its first stall, and at every later one",
       {{4000, S::buffering}, {10000, S::buffering}, {10001, S::buffering, 0, 0, true, A::giveUp},
        {30000, S::buffering}, {36001, S::buffering, 0, 0, true, A::giveUp}});
  // A buffered end of 0 is a known value, unlike -1, and so counts as data received.
  play("data before the stall keeps the reconnect ladder",
       {{4000, S::buffering, 0, 0, true, A::none, 0}, {10001, S::buffering, 0, 0, true, A::reconnect, 0}});
  // The count starts at the first ready tick: 25001 is exactly 5000 after 20001 and therefore
  // still allowed.
  play("idle keeps the progress time fresh", {{4000, S::idle}, {20000, S::idle}, {20001, S::ready, 0}, {25001, S::ready, 0}});
}

// An ended stream escalates at once, so only the backoffs separate the steps: they fall at 4000,
// 12000, 27000 and 52000, and the fifth, at 92000, gives up.
TEST(LiveStallWatchdog, BackoffLadderGivesUpOnTheFifthAndCalmsAfterThirtySeconds) {
  LiveStallWatchdog w;
  w.start(0);
  std::int64_t now = 4000;
  const std::int64_t backoffs[] = {8000, 15000, 25000, 40000};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(w.evaluate(now, 0, true, 0, S::ended), A::reconnect) << i;
    EXPECT_EQ(WatchdogAccess::graceUntil(w), now + backoffs[i]);
    EXPECT_EQ(w.evaluate(now + backoffs[i] - 1, 0, true, 0, S::ended), A::none) << "inside the backoff";
    now += backoffs[i];
  }
  EXPECT_EQ(w.evaluate(now, 0, true, 0, S::ended), A::giveUp);
  EXPECT_EQ(w.evaluate(now + 1, 0, true, 0, S::ended), A::giveUp) << "until the next start";
  w.start(now + 2);
  EXPECT_EQ(WatchdogAccess::escalationCount(w), 0);

  // After one escalation, a stream that advances more than 30 s later is calm again.
  LiveStallWatchdog c;
  c.start(0);
  ASSERT_EQ(c.evaluate(4000, 0, true, 0, S::ended), A::reconnect);
  EXPECT_EQ(c.evaluate(20000, 0, true, 1000, S::ready), A::none);
  EXPECT_EQ(WatchdogAccess::escalationCount(c), 1) << "16 s after the escalation: not calm yet";
  // 34001 - 4000 = 30001, just past the 30 s, and the position has advanced as well.
  EXPECT_EQ(c.evaluate(34001, 0, true, 2000, S::ready), A::none);
  EXPECT_EQ(WatchdogAccess::escalationCount(c), 0);
}

// Shows both outcomes on one object: a stall after data leads to a reconnect, the same object
// after a new start gives up. With the start at 10000, grace ends at 14000 and the 6 s of
// buffering end after 20000.
TEST(LiveStallWatchdog, EveryStartWaitsForTheFirstDataAgain) {
  LiveStallWatchdog w;
  w.start(0);
  EXPECT_TRUE(WatchdogAccess::waitingForFirstData(w));
  ASSERT_EQ(w.evaluate(4000, 0, true, 1000, S::ready), A::none);
  EXPECT_FALSE(WatchdogAccess::waitingForFirstData(w));
  EXPECT_EQ(w.evaluate(9001, 0, true, 1000, S::ready), A::reconnect) << "it played: the ladder";
  w.start(10000);
  EXPECT_TRUE(WatchdogAccess::waitingForFirstData(w)) << "a new source or a reconnect";
  EXPECT_EQ(w.evaluate(14000, 0, true, 0, S::buffering), A::none);
  EXPECT_EQ(w.evaluate(20001, 0, true, 0, S::buffering), A::giveUp);
}

// Uses reset instead of start, so no grace hides the tick at 0. A begin time of 0 has to count as
// a real time; taken for "not set", the period would never reach its 6 s.
TEST(LiveStallWatchdog, ABufferingPeriodThatStartsAtClockZeroIsMeasured) {
  LiveStallWatchdog w;
  w.reset(0);
  EXPECT_EQ(w.evaluate(0, 0, true, 0, S::buffering), A::none);
  EXPECT_EQ(w.evaluate(6001, 0, true, 0, S::buffering), A::reconnect);
}

}  // namespace
}  // namespace narvo::playback
