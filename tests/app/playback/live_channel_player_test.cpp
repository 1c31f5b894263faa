// LiveChannelPlayer over a scripted engine on a fake clock: quick retries and their
// de-duplication, the reconnect ladder and its stop, the stability reset, the watchdog's
// reopen and give-up, refused addresses, input changes, background and failures of the engine
// on timer paths.
#include "app/playback/live_channel_player.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/playback/live_engine.hpp"
#include "app/core/async/fake_clock.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/live_channel_player_test_access.hpp"
#include "tests/app/playback/scripted_live_engine.hpp"

namespace narvo::playback {
namespace {

using ::narvo::test::ScriptedLiveEngine;
using LiveAccess = test::LiveChannelPlayerTestAccess;

using namespace std::chrono_literals;
constexpr const char* kChannel = "http://tv.example:8080/live/u/p/1.ts";

class LiveChannelPlayerTest : public core::test::AsyncTest {
 protected:
  // The factory moves the engine out of a local captured by reference, so it can deliver once and
  // has to run before this returns. The engine pointer is only borrowed: the player owns the
  // object, and a second start replaces both.
  void start(LiveChannelInputs inputs = {kChannel, true, 0, 0.5}) {
    auto raw = std::make_unique<ScriptedLiveEngine>();
    engine = raw.get();
    player = std::make_unique<LiveChannelPlayer>(
        [&raw]() -> std::unique_ptr<LiveEngine> { return std::move(raw); }, clock,
        [this](int level) { levels.push_back(level); }, [this](const std::string& e) { errors.push_back(e); });
    wait(player->startSession(inputs));
  }
  // Counts over the engine's whole log, so the tests take a count first and compare against it
  // later.
  std::size_t opens() const {
    return std::count_if(engine->calls.begin(), engine->calls.end(), [](const std::string& c) { return c.rfind("open", 0) == 0; });
  }
  // Moves the clock first and then runs the posted work, so what a due timer posted is done before
  // the test looks.
  void advance(core::Duration d) {
    clock.advance(d);
    runPosted();
  }
  // Keeps the stream advancing for `d`, a second at a time.
  void advancePlaying(core::Duration d) {
    // The position moves before the clock does, so a tick within that second finds progress. A
    // duration of 31 s makes 31 steps.
    for (auto t = 0ms; t < d; t += 1000ms) {
      engine->position += 1000;
      advance(1s);
    }
  }
  // The player goes first because it holds the clock and callbacks into this fixture.
  void TearDown() override {
    player.reset();
    AsyncTest::TearDown();
  }

  core::FakeClock clock;
  ScriptedLiveEngine* engine = nullptr;
  std::unique_ptr<LiveChannelPlayer> player;
  std::vector<int> levels;
  std::vector<std::string> errors;
};

TEST_F(LiveChannelPlayerTest, StartsWithTheLiveSettingsThenOpensTheChannelAndReportsLevels) {
  start();
  EXPECT_EQ(engine->properties["cache-secs"], "15");
  EXPECT_EQ(engine->properties["network-timeout"], "8");
  EXPECT_EQ(engine->properties["demuxer-max-back-bytes"], "1MiB");
  // Only the first 12 characters are compared, which is the length of "reconnect=1,"; the options
  // after it are left open.
  EXPECT_EQ(engine->properties["stream-lavf-o"].substr(0, 12), "reconnect=1,");
  EXPECT_EQ(engine->properties["demuxer-lavf-o"], "protocol_whitelist=[http,https,tcp,tls,crypto]");
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"volume 50", "stop",
                                                     std::string("open ") + kChannel + " UA=VLC/3.0.18 LibVLC/3.0.18"}));
  EXPECT_EQ(levels, std::vector<int>{2});
  engine->showPicture();
  EXPECT_EQ(levels, (std::vector<int>{2, 3}));
  EXPECT_EQ(LiveAccess::playbackState(*player), LivePlaybackState::ready);
}

// Errors are handled at 5, 7, 11 and 17 s. The one at 6 s is dropped as a repeat, while the one at
// 7 s, 2 s after the last handled error, counts again. Three quick retries wait 2, 4 and 6 s; the
// fourth handled error is the failure.
TEST_F(LiveChannelPlayerTest, QuickRetriesAreDeduplicatedThenTheChannelFailsAndReconnects) {
  start();
  engine->showPicture();
  advance(5s);
  engine->error();
  advance(1s);
  engine->error();  // 1 s after the last handled one: the same error
  EXPECT_EQ(LiveAccess::quickRetries(*player), 1);
  const std::size_t before = opens();
  advance(1s);  // 2 s after the first error
  EXPECT_EQ(opens(), before + 1) << "first quick retry after 2 s";
  engine->error();
  advance(4s);
  EXPECT_EQ(opens(), before + 2) << "second after 4 s";
  engine->error();
  advance(6s);
  EXPECT_EQ(opens(), before + 3) << "third after 6 s";
  engine->error("fatal: no stream");
  EXPECT_TRUE(LiveAccess::failed(*player));
  EXPECT_EQ(errors, std::vector<std::string>{"fatal: no stream"});
  const std::size_t failedAt = opens();
  // Stops 1 s short of the delay, so the next step pins the reconnect to 20 s and not earlier.
  advance(19s);
  EXPECT_EQ(opens(), failedAt);
  advance(1s);
  EXPECT_EQ(opens(), failedAt + 1) << "reconnect 20 s after the failure";
  EXPECT_FALSE(LiveAccess::failed(*player));
}

TEST_F(LiveChannelPlayerTest, ThirtySecondsReadyClearTheCountersAndAHealthyTickDropsAPendingRetry) {
  start();
  engine->showPicture();
  engine->error();
  advance(2s);  // quick retry 1 reopened
  engine->showPicture();
  // One second more than the 30 s needed, with the position moving so that the watchdog sees no
  // stall.
  advancePlaying(31s);
  ASSERT_EQ(LiveAccess::playbackState(*player), LivePlaybackState::ready);
  EXPECT_EQ(LiveAccess::quickRetries(*player), 0) << "stability reset";
  engine->error();
  EXPECT_EQ(LiveAccess::quickRetries(*player), 1) << "starts again at the first quick retry";
  // The stream recovers before the retry is due: the next healthy tick drops it.
  const std::size_t before = opens();
  // The retry is due 2 s after the error; the picture and the moved position are in place for a
  // tick at 1 s, before it can fire.
  engine->showPicture();
  engine->position += 1000;
  advance(1s);
  advancePlaying(5s);
  EXPECT_EQ(opens(), before) << "no retry for a stream that recovered";
  EXPECT_EQ(LiveAccess::quickRetries(*player), 0);
}

// Each round builds a new player and engine, so opens() starts from zero, while levels and errors
// belong to the fixture and must be cleared by hand. The 120 s wait is well beyond the 20 s of a
// first reconnect.
TEST_F(LiveChannelPlayerTest, RefusedAddressesFailAtOnceAndAreNeverRetried) {
  for (const char* address : {"/home/u/canal.ts", "file:///home/u/canal.ts", "ftp://h/x.ts"}) {
    levels.clear();
    errors.clear();
    start({address, true, 0, 1.0});
    EXPECT_EQ(errors, std::vector<std::string>{kLiveBlockedUrlError}) << address;
    EXPECT_EQ(opens(), 0u);
    advance(120s);
    EXPECT_EQ(opens(), 0u) << "no reconnect for a refused address";
    EXPECT_EQ(LiveAccess::playbackState(*player), LivePlaybackState::idle);
  }
}

TEST_F(LiveChannelPlayerTest, InputChangesReopenOnlyWhenTheyMust) {
  start();
  engine->showPicture();
  const std::size_t base = opens();
  player->update({kChannel, true, 0, 0.8});
  runPosted();
  EXPECT_EQ(opens(), base) << "volume only";
  EXPECT_EQ(engine->calls.back(), "volume 80");
  player->update({kChannel, true, 0, 0.8});
  runPosted();
  EXPECT_EQ(opens(), base) << "same address and token";
  player->update({kChannel, true, 1, 0.8});
  runPosted();
  EXPECT_EQ(opens(), base + 1) << "a new reload token reopens";
  levels.clear();
  player->update({kChannel, false, 1, 0.8});
  runPosted();
  EXPECT_EQ(engine->calls.back(), "stop");
  EXPECT_EQ(levels.back(), 1);
  // The token is still 1, so it is the change from inactive to active that causes this open.
  player->update({kChannel, true, 1, 0.8});
  runPosted();
  EXPECT_EQ(opens(), base + 2) << "active again reopens";
}

// Each round uses up the three quick retries and fails on the fourth error. The picture is never
// shown, so no stable period clears the counters between rounds.
TEST_F(LiveChannelPlayerTest, FiveFailedReconnectsAreTheLast) {
  start();
  const int ladder[] = {20, 40, 60, 80, 100};
  for (int i = 0; i < 5; ++i) {
    for (int e = 0; e < 4; ++e) {
      engine->error();
      // Waits 2, 4, 6 and then 8 s. The last wait already falls within the reconnect delay, so the
      // ladder step below ends 8 s after the reconnect is due; the count is checked here, not the
      // exact moment.
      advance(std::chrono::seconds(2 * (e + 1)));
    }
    ASSERT_TRUE(LiveAccess::failed(*player)) << i;
    const std::size_t before = opens();
    advance(std::chrono::seconds(ladder[i]));
    EXPECT_EQ(opens(), before + 1) << "reconnect " << i + 1;
  }
  for (int e = 0; e < 4; ++e) {
    engine->error();
    advance(std::chrono::seconds(2 * (e + 1)));
  }
  ASSERT_TRUE(LiveAccess::failed(*player));
  const std::size_t before = opens();
  // Three times the longest step of 100 s, so a sixth reconnect would show.
  advance(300s);
  EXPECT_EQ(opens(), before) << "stays failed until the address or token changes";
  player->update({kChannel, true, 7, 1.0});
  runPosted();
  EXPECT_EQ(opens(), before + 1);
}

TEST_F(LiveChannelPlayerTest, TheWatchdogReopensAFrozenStreamAndGivesUp) {
  start();
  engine->showPicture();
  // Takes the stream past the 4 s start grace, so the freeze that follows is judged.
  advancePlaying(5s);
  const std::size_t before = opens();
  advance(7s);  // position stands still: > 5 s without progress
  EXPECT_EQ(opens(), before + 1) << "watchdog reopen";
  advance(200s);  // frozen for good: the ladder of backoffs ends in a give-up
  // Searches for the text rather than comparing the whole list, so other errors reported during
  // the 200 s do not matter.
  EXPECT_NE(std::find(errors.begin(), errors.end(), kLiveStallTimeoutError), errors.end());
}

// The server accepts and sends nothing: the engine buffers with nothing buffered and no error.
TEST_F(LiveChannelPlayerTest, AChannelThatNeverSendsDataFailsAtTheWatchdogsFirstStall) {
  start();
  // An end of -1 means unknown, which keeps the watchdog waiting for the first data; a known end
  // would lead to reopening instead of failing.
  engine->bufferedEnd = -1;
  engine->isBuffering = true;
  auto seconds = [&](int n) {
    for (int i = 0; i < n; ++i) advance(1s);
  };
  seconds(10);
  EXPECT_TRUE(errors.empty()) << "4 s of grace and 6 s of buffering are allowed";
  EXPECT_EQ(opens(), 1u);
  seconds(2);
  ASSERT_EQ(errors, std::vector<std::string>{kLiveStallTimeoutError});
  EXPECT_EQ(opens(), 1u) << "given up, not reopened over and over";
  EXPECT_TRUE(LiveAccess::failed(*player));
  // The usual reconnect follows 20 s later and is judged the same way.
  seconds(20);
  EXPECT_EQ(opens(), 2u);
  // Again 4 s of grace and just over 6 s of buffering, counted from the reopen, so a second error
  // is due within these 12 s.
  seconds(12);
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(LiveChannelPlayerTest, BackgroundStopsTheEngineAndResumeReopensWithGrace) {
  start();
  engine->showPicture();
  const std::size_t before = opens();
  player->onLifecycleChange(AppLifecycle::paused);
  runPosted();
  EXPECT_EQ(engine->calls.back(), "stop");
  advance(60s);
  EXPECT_EQ(opens(), before) << "nothing while in the background";
  // Hidden followed by resumed must give one reopen in total, not one for each change.
  player->onLifecycleChange(AppLifecycle::hidden);
  player->onLifecycleChange(AppLifecycle::resumed);
  runPosted();
  EXPECT_EQ(opens(), before + 1);
  engine->position = 0;  // frozen, but the first 4 s are not judged
  advance(3s);
  EXPECT_EQ(opens(), before + 1);
}

TEST_F(LiveChannelPlayerTest, AnOpenThatFailsOnATimerIsAnEngineErrorNotACrash) {
  start();
  engine->showPicture();
  engine->error();
  // Makes the next open throw. The error above scheduled that open as quick retry 1, and its
  // failure counts as a second error, hence the 2 below.
  engine->failOpens = 1;
  advance(2s);  // the quick retry's open throws on the timer path
  EXPECT_TRUE(reports.empty()) << reports.front().what;
  EXPECT_EQ(LiveAccess::quickRetries(*player), 2) << "handled as the next engine error";
}

// Builds its own player because the factory has to throw. The fixture's engine stays null here, so
// opens() must not be called; the errors list is checked instead.
TEST_F(LiveChannelPlayerTest, ASetUpFailureIsReportedOnce) {
  player = std::make_unique<LiveChannelPlayer>(
      []() -> std::unique_ptr<LiveEngine> { throw std::runtime_error("no GL"); }, clock,
      [this](int level) { levels.push_back(level); }, [this](const std::string& e) { errors.push_back(e); });
  wait(player->startSession({kChannel, true, 0, 1.0}));
  EXPECT_EQ(errors, std::vector<std::string>{"MEDIA_ENGINE_INIT: no GL"});
  // Longer than the 20 s of a first reconnect, so a repeated set-up attempt would add a second
  // error.
  advance(60s);
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace narvo::playback
