/*
 * Drives ContentProgressProvider with a preferences-backed store and a clock moved by hand, so
 * that delayed writes, notification limits and load time-outs can be checked to the millisecond.
 * The fixture puts a store that can leave chosen loads unanswered behind the provider, and counts
 * what the provider notifies and reports as watched. A test binds an account, reports positions,
 * moves the clock, then compares the provider's lists in memory with the raw preference entries.
 * Order matters: posted work has to run before the clock is moved past a timer that this work
 * sets.
 */
#include "app/library/content_progress_provider.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "app/core/async/completer.hpp"
#include "tests/app/library/content_progress_provider_test_access.hpp"
#include "tests/app/library/progress_test_support.hpp"

using namespace narvo;
using namespace narvo::library;
using namespace std::chrono_literals;
using narvo::library::test::idsOf;
using ProgressAccess = narvo::library::test::ContentProgressProviderTestAccess;

namespace {

// The one double: a store whose chosen loads never answer.
class SilentStore : public ContentProgressStore {
 public:
  using ContentProgressStore::ContentProgressStore;
  // The flags are read when a load is called, so a test can change them between two loads; a load
  // already left hanging is not released by clearing its flag.
  bool silentRecords = false;
  bool silentContinue = false;
  bool silentChannels = false;
  // Counts answered and silent loads alike, which lets a test prove that two requests shared one
  // load.
  int recordLoads = 0;

  // A silent load returns the task of a fresh completer that nothing completes, so the caller can
  // only get past it through its own time limit.
  core::Task<std::vector<ContentProgressModel>> allProgress(std::string userId) override {
    ++recordLoads;
    if (!silentRecords) return ContentProgressStore::allProgress(std::move(userId));
    records_.emplace_back();
    return records_.back().task();
  }
  core::Task<std::vector<ContinueWatchingItem>> continueWatching(std::string userId, ProgressRecords all) override {
    if (!silentContinue) return ContentProgressStore::continueWatching(std::move(userId), std::move(all));
    lists_.emplace_back();
    return lists_.back().task();
  }
  core::Task<std::vector<ContinueWatchingItem>> recentChannels(std::string userId, ProgressRecords all) override {
    if (!silentChannels) return ContentProgressStore::recentChannels(std::move(userId), std::move(all));
    lists_.emplace_back();
    return lists_.back().task();
  }

 private:
  // A deque grows at the end without moving its elements, so a completer keeps its address while
  // its task is being waited on.
  std::deque<core::Completer<std::vector<ContentProgressModel>>> records_;
  // Serves both list loads, since they have the same result type and none of these completers is
  // ever completed.
  std::deque<core::Completer<std::vector<ContinueWatchingItem>>> lists_;
};

class ContentProgressProviderTest : public narvo::library::test::ProgressTest {
 protected:
  // The base set-up has to come first, because the cache is dereferenced on the next line. The
  // test keeps its own pointer to the store so that it can flip the silent flags after the
  // provider has taken it.
  void SetUp() override {
    ProgressTest::SetUp();
    silent = std::make_shared<SilentStore>(*cache);
    provider = ContentProgressProvider::create(silent, &clock);
    provider->addListener([this] { ++notifications; });
    provider->setOnWatched([this](std::string account, std::string key) { watched.push_back(account + "|" + key); });
  }
  void TearDown() override {
    // Lets the writes and the clean-up scheduled by the test finish before the store goes.
    clock.advance(1min);
    // Released before the base tear-down, so the provider does not outlive what the base class
    // takes down.
    provider.reset();
    ProgressTest::TearDown();
  }

  // Takes the same two steps as the application: the account is requested, then its load is
  // awaited. On return the load has already notified once, which is why tests compare against a
  // saved count.
  void bind(const std::string& account) {
    provider->updateUser(account);
    wait(provider->initialize(account));
  }
  // Waiting here covers only the provider taking in the update. For movies and episodes the write
  // to the preferences is still pending afterwards.
  void report(std::string id, ContentType type, std::int64_t position, std::int64_t duration,
              std::optional<std::string> seriesId = std::nullopt) {
    ProgressUpdate update;
    update.contentId = std::move(id);
    update.contentType = type;
    update.positionSeconds = position;
    update.durationSeconds = duration;
    update.contentTitle = "Title";
    update.seriesId = std::move(seriesId);
    wait(provider->updateProgress(std::move(update)));
  }
  // With the default 3000 s, a position of 100 is meaningful and is held for writing, while 5 is
  // not.
  void movie(std::string id, std::int64_t position, std::int64_t duration = 3000) {
    report(std::move(id), ContentType::movie, position, duration);
  }
  // Reads the preference entry itself and not the provider, so it tells what has been written,
  // whatever is held in memory. No entry gives nullopt.
  std::optional<std::int64_t> storedPosition(const std::string& account, const std::string& id) {
    auto text = prefs->getString(progressKey(account, id));
    if (!text) return std::nullopt;
    return ContentProgressModel::fromJson(*text, clock.wallNow()).positionSeconds;
  }

  std::shared_ptr<SilentStore> silent;
  std::shared_ptr<ContentProgressProvider> provider;
  int notifications = 0;
  // Entries have the form account|key, for example "acc|movie_m1".
  std::vector<std::string> watched;
};

TEST_F(ContentProgressProviderTest, UpdatesOfAMovieAreWrittenOnceTwoSecondsAfterTheLast) {
  bind("acc");
  movie("movie_7", 100);
  clock.advance(1s);
  // "movie_7" and "7" normalise to the same record, so this update replaces the pending one and
  // starts the two seconds anew. The clock then stands at 2.9 s, past the first deadline at 2 s
  // but short of the second at 3 s.
  movie("7", 110);
  clock.advance(1900ms);
  EXPECT_FALSE(storedPosition("acc", "7")) << "no write 2 s after the first update";
  EXPECT_EQ(ProgressAccess::pendingWrites(*provider), 1u);
  // 1 s + 1.9 s + 0.1 s = 3 s, exactly two seconds after the second update.
  clock.advance(100ms);
  EXPECT_EQ(storedPosition("acc", "7"), std::optional<std::int64_t>(110));
  EXPECT_EQ(ProgressAccess::pendingWrites(*provider), 0u);
  // And it reaches the disk.
  auto reread = makeCache(reopen());
  EXPECT_EQ(idsOf(wait(reread->getAllProgress("acc"))), std::vector<std::string>{"7"});
}

TEST_F(ContentProgressProviderTest, AChannelIsWrittenAtOnceAndTheEleventhPushesTheOldestOut) {
  bind("acc");
  // Eleven channels, c0 to c10, go into a list of ten, so c0 drops out and c1 becomes the last.
  for (int i = 0; i < 11; ++i) {
    const int before = notifications;
    report("c" + std::to_string(i), ContentType::channel, 0, 0);
    EXPECT_EQ(notifications, before + 1) << "channels always notify";
  }
  // Only posted work runs here and the clock stays still: a channel's write does not wait for the
  // two-second timer.
  runPosted();
  EXPECT_TRUE(prefs->containsKey(progressKey("acc", "c10")));
  ASSERT_EQ(provider->recentChannels().size(), 10u);
  EXPECT_EQ(provider->recentChannels().front().id, "c10");
  EXPECT_EQ(provider->recentChannels().back().id, "c1");
  // c5 is already listed, so it moves to the front and pushes nothing out.
  report("c5", ContentType::channel, 0, 0);
  EXPECT_EQ(provider->recentChannels().front().id, "c5");
  EXPECT_EQ(provider->recentChannels().size(), 10u);
  EXPECT_TRUE(provider->continueWatching().empty());
}

TEST_F(ContentProgressProviderTest, TheFirstMovieOfTheRowNotifiesAtMostEveryFifteenSeconds) {
  bind("acc");
  movie("a", 100);  // becomes first: notifies
  int count = notifications;
  EXPECT_EQ(count, 2);  // the load, then the update
  for (int i = 1; i <= 6; ++i) {
    clock.advance(5s);
    movie("a", 100 + 5 * i);
  }
  // Updates at 5, 10, 15, 20, 25, 30 s: only 15 and 30 s are 15 s after the last notification.
  EXPECT_EQ(notifications, count + 2);
  count = notifications;
  clock.advance(1s);
  // One second after the last notification the 15 s limit would still hold back an update of "a".
  // It does not apply when the first entry of the row changes.
  movie("b", 100);
  EXPECT_EQ(notifications, count + 1) << "another movie becoming first notifies at once";
  EXPECT_EQ(idsOf(provider->continueWatching()), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ContentProgressProviderTest, AFinishedMovieOrEpisodeIsReportedOncePerAccount) {
  bind("acc");
  movie("m1", 930, 1000);  // 93 %, 70 s left: watched and still in the row
  EXPECT_EQ(watched, std::vector<std::string>{"acc|movie_m1"});
  EXPECT_EQ(idsOf(provider->continueWatching()), std::vector<std::string>{"m1"});
  movie("m1", 960, 1000);  // 40 s left: leaves the row, not reported again
  EXPECT_EQ(watched.size(), 1u);
  EXPECT_TRUE(provider->continueWatching().empty());
  // An episode is reported under its series, as series_s9, and not under its own id.
  report("e1", ContentType::episode, 2900, 3000, "s9");  // the last 100 s
  report("e2", ContentType::episode, 2900, 3000);        // no series: nothing to mark
  report("c1", ContentType::channel, 5000, 10);          // channels are never watched
  EXPECT_EQ(watched, (std::vector<std::string>{"acc|movie_m1", "acc|series_s9"}));
}

TEST_F(ContentProgressProviderTest, NothingIsRecordedBeforeAnAccountIsKnown) {
  // No account has been requested yet, so the update is dropped altogether: no notification, no
  // record in memory and no pending write.
  movie("m1", 100);
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(ProgressAccess::recordsInMemory(*provider), 0u);
  EXPECT_EQ(ProgressAccess::pendingWrites(*provider), 0u);
  // A requested account is taken up by the first update.
  provider->updateUser("acc");
  movie("m2", 5);  // not meaningful: nothing held
  EXPECT_EQ(ProgressAccess::recordsInMemory(*provider), 0u);
  // No initialize was called: this update alone makes the requested account the current one.
  movie("m2", 100);
  EXPECT_EQ(ProgressAccess::userId(*provider), "acc");
  EXPECT_TRUE(provider->getProgress("movie_m2"));
}

TEST_F(ContentProgressProviderTest, MemoryHoldsAHundredRecordsLeastRecentlyUsedOut) {
  bind("acc");
  // Channels suit this test because they are recorded even with position and duration 0. The loop
  // fills memory exactly, with c0 as the oldest.
  for (int i = 0; i < 100; ++i) report("c" + std::to_string(i), ContentType::channel, 0, 0);
  // This read is part of the set-up as well as a check: it moves c0 to the recent end and leaves
  // c1 as the oldest, so c100 pushes out c1.
  EXPECT_TRUE(provider->getProgress("c0")) << "reading c0 makes it the most recent";
  report("c100", ContentType::channel, 0, 0);
  EXPECT_EQ(ProgressAccess::recordsInMemory(*provider), 100u);
  EXPECT_TRUE(provider->getProgress("c0"));
  EXPECT_FALSE(provider->getProgress("c1")) << "the least recently used went";
}

TEST_F(ContentProgressProviderTest, AStoredRecordOutsideTheRowIsFoundOnlyOnceLoaded) {
  auto finished = record("acc", "9", ContentType::movie, 2990, 3000);  // not a continue candidate
  plant(finished);
  auto episode = record("acc", "e5", ContentType::episode, 300, 3000);
  episode.seriesId = "s1";
  plant(episode);
  auto other = record("acc", "e6", ContentType::episode, 300, 3000);
  other.seriesId = "s2";
  plant(other);
  prefs->setString("rworder_acc", R"(["e6"])");  // e6 is in the row, e5 is not
  bind("acc");
  // The stored order names e6 alone. e5 still joins the row behind it, since candidates missing
  // from the order are appended. Movie 9 has only 10 s left and stays out.
  ASSERT_EQ(idsOf(provider->continueWatching()), (std::vector<std::string>{"e6", "e5"}));
  // getProgress answers from memory only, and the load did not put this record there.
  // loadProgressFor fetches it from the store and keeps it, so the later getProgress("9") finds
  // it.
  EXPECT_FALSE(provider->getProgress("movie_9"));
  auto loaded = wait(provider->loadProgressFor("movie_9"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->positionSeconds, 2990);
  EXPECT_TRUE(provider->getProgress("9"));
  EXPECT_FALSE(wait(provider->loadProgressFor("nothing")));

  // A series' stored episodes come in with loadSeriesProgress.
  auto later = record("acc", "e7", ContentType::episode, 600, 3000);
  later.seriesId = "s1";
  plant(later);
  // e7 was planted after the account had loaded, so the provider can learn of it only by reading
  // the store again.
  EXPECT_FALSE(provider->getProgress("e7"));
  wait(provider->loadSeriesProgress("s1"));
  EXPECT_TRUE(provider->getProgress("e7"));
}

TEST_F(ContentProgressProviderTest, ASwitchWritesThePendingUpdateUnderTheOldAccount) {
  bind("old");
  movie("m1", 100);
  // Binding the second account has to write what is pending for the first under the first one's
  // key, and must not carry the record over into the new account's memory.
  bind("new");
  runPosted();
  // Ten milliseconds are far short of the two-second delay, so a write seen now can only come from
  // the switch.
  clock.advance(10ms);
  EXPECT_EQ(storedPosition("old", "m1"), std::optional<std::int64_t>(100)) << "written at once, not after 2 s";
  EXPECT_FALSE(storedPosition("new", "m1"));
  EXPECT_EQ(ProgressAccess::userId(*provider), "new");
  EXPECT_FALSE(provider->getProgress("m1"));
}

TEST_F(ContentProgressProviderTest, ThePositionRecordedWhileItsWriteRunsIsWrittenToo) {
  bind("acc");
  movie("m1", 100);
  // Started but not awaited, so that the next update arrives while position 100 is being written.
  auto flushing = watch(provider->flushAllPending());  // the write of 100 is under way
  movie("m1", 200);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return flushing->done; }));
  EXPECT_EQ(storedPosition("acc", "m1"), std::optional<std::int64_t>(100));
  // A finishing write must clear only the position it wrote. If it removed the entry for m1
  // regardless, position 200 would never reach the preferences.
  EXPECT_EQ(ProgressAccess::pendingWrites(*provider), 1u) << "the newer position is still waiting";
  clock.advance(2s);
  EXPECT_EQ(storedPosition("acc", "m1"), std::optional<std::int64_t>(200));
  EXPECT_EQ(ProgressAccess::pendingWrites(*provider), 0u);
}

TEST_F(ContentProgressProviderTest, FlushingWritesEveryPendingUpdateAtOnce) {
  bind("acc");
  movie("m1", 100);
  report("e1", ContentType::episode, 100, 3000, "s");
  wait(provider->flushAllPending());
  EXPECT_EQ(storedPosition("acc", "m1"), std::optional<std::int64_t>(100));
  EXPECT_EQ(storedPosition("acc", "e1"), std::optional<std::int64_t>(100));
  // A write timer left running after the flush would push this count above one.
  EXPECT_EQ(clock.pendingTimers(), 1u) << "only the scheduled clean-up is left";
}

TEST_F(ContentProgressProviderTest, ClearAllDropsPendingWritesUnwritten) {
  bind("acc");
  movie("m1", 100);
  provider->clearAll();
  // Well past the two-second delay, so a write that had survived clearAll would have shown up by
  // now.
  clock.advance(5s);
  EXPECT_FALSE(storedPosition("acc", "m1"));
  EXPECT_TRUE(provider->continueWatching().empty());
  EXPECT_EQ(ProgressAccess::userId(*provider), "");
  EXPECT_EQ(ProgressAccess::requestedUserId(*provider), "");
  // The watched keys are forgotten with the account.
  bind("acc");
  // 990 of 1000 s counts as watched. Within one account session the second update, at 995, would
  // not be reported again; after clearAll and a new bind it is, which gives two equal entries.
  movie("m2", 990, 1000);
  provider->clearAll();
  bind("acc");
  movie("m2", 995, 1000);
  EXPECT_EQ(watched, (std::vector<std::string>{"acc|movie_m2", "acc|movie_m2"}));
}

TEST_F(ContentProgressProviderTest, ClearingTheCurrentUserDeletesItsProgressAndKeepsTheAccount) {
  // m0 exists only in the preferences and m1 only as a pending update, so clearing has to deal
  // with both places.
  plant(record("acc", "m0", ContentType::movie, 100, 3000));
  bind("acc");
  movie("m1", 100);
  wait(provider->clearCurrentUser());
  runPosted();
  // If the pending write of m1 were kept, its timer would bring the entry back after the deletion.
  clock.advance(5s);
  EXPECT_FALSE(prefs->containsKey(progressKey("acc", "m0")));
  EXPECT_FALSE(prefs->containsKey(progressKey("acc", "m1")));
  // Unlike clearAll, which leaves the account id empty.
  EXPECT_EQ(ProgressAccess::userId(*provider), "acc");
  EXPECT_TRUE(provider->continueWatching().empty());
}

TEST_F(ContentProgressProviderTest, RemovingAnEntryDeletesItAndRebuildsTheRow) {
  // The last argument is the record's age, so "a" is the newer one and comes first in the row.
  plant(record("acc", "a", ContentType::movie, 100, 3000, 1h));
  plant(record("acc", "b", ContentType::movie, 100, 3000, 2h));
  bind("acc");
  ASSERT_EQ(idsOf(provider->continueWatching()), (std::vector<std::string>{"a", "b"}));
  wait(provider->removeProgress("a"));
  EXPECT_EQ(idsOf(provider->continueWatching()), std::vector<std::string>{"b"});
  EXPECT_FALSE(prefs->containsKey(progressKey("acc", "a")));
  // The prefixed id is accepted here too, although the entry is stored under the plain id "b".
  wait(provider->clearProgress("movie_b"));
  EXPECT_FALSE(prefs->containsKey(progressKey("acc", "b")));
  EXPECT_TRUE(wait(provider->getWatchHistory()).empty());
}

TEST_F(ContentProgressProviderTest, ALoadThatNeverAnswersEndsInEightSecondsWithEmptyLists) {
  plant(record("acc", "a", ContentType::movie, 100, 3000));
  silent->silentRecords = true;
  // The count covers everything logged so far, so the test compares it with the value taken before
  // the load. The text has to match the logged message exactly.
  const auto warnings = narvo::library::test::countLogged("Timeout em getAllProgress (8s) — boot segue com lista vazia");
  auto out = watch(provider->initialize("acc"));
  // Lets the load begin, so that its time limit is already running when the clock moves.
  runPosted();
  clock.advance(7999ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  EXPECT_EQ(narvo::library::test::countLogged("Timeout em getAllProgress (8s) — boot segue com lista vazia"),
            warnings + 1);
  EXPECT_TRUE(provider->continueWatching().empty());
  // Listeners are notified even though the load timed out, so they learn that loading has ended.
  EXPECT_EQ(notifications, 1);
}

TEST_F(ContentProgressProviderTest, TheListLoadsHaveEightAndFourSecondLimits) {
  plant(record("acc", "a", ContentType::movie, 100, 3000));
  plant(record("acc", "c", ContentType::channel, 0, 0));
  // Only the channel list hangs, so its own limit of four seconds decides when initialize ends.
  silent->silentChannels = true;
  auto out = watch(provider->initialize("acc"));
  runPosted();
  clock.advance(3999ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  EXPECT_EQ(idsOf(provider->continueWatching()), std::vector<std::string>{"a"}) << "the other loads stand";
  EXPECT_TRUE(provider->recentChannels().empty());

  silent->silentChannels = false;
  silent->silentContinue = true;
  // Needed before loading again: with "acc" loaded and its row filled, initialize would find
  // nothing to do and the eight-second limit would not be reached.
  provider->clearAll();
  auto again = watch(provider->initialize("acc"));
  runPosted();
  clock.advance(7999ms);
  EXPECT_FALSE(again->done);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return again->done; }));
  EXPECT_TRUE(provider->continueWatching().empty());
  EXPECT_EQ(idsOf(provider->recentChannels()), std::vector<std::string>{"c"});
}

TEST_F(ContentProgressProviderTest, TheLastOfTwoQuickInitializationsWins) {
  plant(record("a", "1", ContentType::movie, 100, 3000));
  plant(record("b", "2", ContentType::movie, 100, 3000));
  // Neither call is awaited, so the second account is asked for while the first is still loading.
  // The overtaken call has to finish as well, but without leaving its row or its records behind.
  auto first = watch(provider->initialize("a"));
  auto second = watch(provider->initialize("b"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return first->done && second->done; }));
  EXPECT_EQ(ProgressAccess::userId(*provider), "b");
  EXPECT_EQ(idsOf(provider->continueWatching()), std::vector<std::string>{"2"});
  EXPECT_FALSE(provider->getProgress("1"));
}

TEST_F(ContentProgressProviderTest, TheShellAndTheAccountListenerAskingForOneAccountShareOneLoad) {
  plant(record("acc", "1", ContentType::movie, 100, 3000));
  // updateUser already starts the load. initialize then joins it instead of starting another,
  // hence one record load and one notification.
  provider->updateUser("acc");  // the provider scope on the catalogue's notification
  wait(provider->initialize("acc"));  // the account listener
  EXPECT_EQ(silent->recordLoads, 1);
  EXPECT_EQ(idsOf(provider->continueWatching()), std::vector<std::string>{"1"});
  EXPECT_EQ(notifications, 1);
  wait(provider->initialize("acc"));
  EXPECT_EQ(silent->recordLoads, 1) << "loaded and not empty: nothing to do";
}

TEST_F(ContentProgressProviderTest, DisposeStartsThePendingWritesThenGoesQuiet) {
  bind("acc");
  movie("m1", 100);
  const int before = notifications;
  provider->dispose();
  runPosted();
  // Again far less than two seconds: dispose itself started the write and did not leave it to the
  // timer.
  clock.advance(10ms);
  EXPECT_EQ(storedPosition("acc", "m1"), std::optional<std::int64_t>(100));
  // An update after dispose must still return, since the helper waits for it, but it no longer
  // notifies.
  movie("m2", 100);
  EXPECT_EQ(notifications, before);
}

}  // namespace
