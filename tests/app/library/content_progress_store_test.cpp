/*
 * Checks how watch progress is kept in the preferences: which records are saved, how each
 * account's recent order is maintained, what is deleted, and how the lists are built from the
 * stored records. Most tests plant records directly, with an age relative to the hand-moved clock,
 * which gets round the checks made on saving. They then call the store or its cache and look at
 * both the answer and the raw keys. The list builders work on a shared set of records that the
 * caller loads first with allProgress.
 */
#include "app/library/content_progress_store.hpp"

#include <gtest/gtest.h>

#include "app/core/log/log_record.hpp"
#include "tests/app/library/progress_test_support.hpp"

using namespace narvo;
using namespace narvo::library;
using namespace std::chrono_literals;
using narvo::library::test::idsOf;

namespace {

class ContentProgressStoreTest : public narvo::library::test::ProgressTest {
 protected:
  // Returns the stored text and not the parsed list, so a test can tell an untouched value from
  // one rewritten with the same ids.
  std::optional<std::string> order(const std::string& account) { return prefs->getString("rworder_" + account); }
  // True means the record was accepted, not that it was written: a position too small to matter
  // also gives true.
  bool save(ContentProgressModel r) { return wait(store->saveProgress(std::move(r))); }
};

constexpr auto kDay = std::chrono::hours(24);

TEST_F(ContentProgressStoreTest, TheRecentOrderKeepsOneCopyOfEachIdMostRecentFirst) {
  ASSERT_TRUE(save(record("a", "movie_1", ContentType::movie, 100, 3000)));
  EXPECT_EQ(order("a"), std::optional<std::string>(R"(["1"])"));
  // Saved again while at the front: the order is not rewritten (a hand-spaced value survives).
  prefs->setString("rworder_a", R"([ "1" ])");
  ASSERT_TRUE(save(record("a", "1", ContentType::movie, 200, 3000)));
  EXPECT_EQ(order("a"), std::optional<std::string>(R"([ "1" ])"));
  // The order goes from ["1"] to ["2","1"], and the next save of "1" moves it back to the front
  // without a second copy: ["1","2"].
  ASSERT_TRUE(save(record("a", "episode_2", ContentType::episode, 100, 3000)));
  ASSERT_TRUE(save(record("a", "1", ContentType::movie, 300, 3000)));
  ASSERT_TRUE(save(record("a", "ch", ContentType::channel, 0, 0)));
  EXPECT_EQ(wait(cache->getRecentOrder("a")), (std::vector<std::string>{"1", "2"})) << "channels stay out";
  // Valid JSON of the wrong shape reads as an empty order and not as an error.
  prefs->setString("rworder_a", R"({"not":"a list"})");
  EXPECT_TRUE(wait(cache->getRecentOrder("a")).empty());
}

TEST_F(ContentProgressStoreTest, TheRecentOrderHoldsTwoHundredIds) {
  // Saves 0 to 204. With room for 200 ids the five oldest, 0 to 4, fall off the end, which leaves
  // 204 first and 5 last.
  for (int i = 0; i < 205; ++i) ASSERT_TRUE(save(record("a", std::to_string(i), ContentType::movie, 100, 3000)));
  const auto ids = wait(cache->getRecentOrder("a"));
  ASSERT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.front(), "204");
  EXPECT_EQ(ids.back(), "5");
}

TEST_F(ContentProgressStoreTest, SavingChecksTheRecordAndWritesOnlyMeaningfulOnes) {
  // The answer and the write are checked apart because they can differ: an invalid record gives
  // false, while a valid one without meaningful progress gives true and still leaves no entry.
  struct Case {
    const char* what;
    ContentProgressModel record;
    bool answer;
    bool written;
  };
  const Case cases[] = {
      {"a movie without a duration", record("a", "m0", ContentType::movie, 100, 0), false, false},
      {"a channel tuned at 0", record("a", "c1", ContentType::channel, 0, 0), true, true},
      {"10 s of 1000 s", record("a", "m1", ContentType::movie, 10, 1000), true, false},
      {"a negative position", record("a", "m2", ContentType::movie, -1, 1000), false, false},
      {"no account", record("", "m3", ContentType::movie, 100, 1000), false, false},
      {"an id that normalises to nothing", record("a", "movie_", ContentType::movie, 100, 1000), false, false},
      {"a meaningful episode", record("a", "episode_e1", ContentType::episode, 100, 1000), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(save(c.record), c.answer) << c.what;
    // The key is built from the normalised id, so "episode_e1" is looked up as "e1".
    EXPECT_EQ(prefs->containsKey(progressKey(c.record.userId, normalizeContentId(c.record.contentId))), c.written)
        << c.what;
  }
  // What reached the disk reads back as written.
  auto again = reopen();
  auto reread = makeCache(again);
  // Two entries were written in the table above: channel c1 and episode e1.
  EXPECT_EQ(idsOf(wait(reread->getAllProgress("a"))).size(), 2u);
}

TEST_F(ContentProgressStoreTest, AWriteThatFailsIsTriedOnceMoreAfterAHundredMilliseconds) {
  // A key that is not UTF-8 is refused by the preferences, both times.
  auto r = record("a", "\xff", ContentType::channel, 0, 0);
  auto out = watch(cache->saveProgress(r));
  runPosted();
  // Runs the real main loop for a moment so that the first attempt has failed and the retry timer
  // is set before the clock moves. Otherwise the 100 ms would be counted from the wrong point.
  narvo::test::runMainLoopFor(10ms);
  clock.advance(99ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  // The second failure ends in a plain false; the caller gets no exception and there is no third
  // wait.
  EXPECT_EQ(*out->value, false);
}

TEST_F(ContentProgressStoreTest, UnreadableEntriesAreLoggedDeletedAndLeftOut) {
  plant(record("a", "old", ContentType::movie, 100, 3000, 2h));
  plant(record("a", "new", ContentType::movie, 100, 3000, 1h));
  // Three ways for an entry to be unreadable: text that is not JSON, a value that is not a string,
  // and a position that is not a whole number.
  prefs->setString("progress_a_text", "not json");
  prefs->setInt("progress_a_number", 7);
  prefs->setString("progress_a_frac", R"({"contentId":"frac","positionSeconds":12.5,"userId":"a"})");
  const auto before = narvo::library::test::countLogged("Entry corrompido em progress_a_text — limpando");
  // Newest first: the record aged one hour comes before the one aged two.
  EXPECT_EQ(idsOf(wait(store->allProgress("a"))), (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(narvo::library::test::countLogged("Entry corrompido em progress_a_text — limpando"), before + 1);
  for (const char* key : {"progress_a_text", "progress_a_number", "progress_a_frac"})
    EXPECT_FALSE(prefs->containsKey(key)) << key;
  EXPECT_TRUE(wait(store->allProgress("")).empty());
}

TEST_F(ContentProgressStoreTest, AnAccountWhoseIdExtendsAnotherKeepsItsRecords) {
  plant(record("a", "1", ContentType::movie, 100, 3000));
  plant(record("a_b", "2", ContentType::movie, 100, 3000));  // key "progress_a_b_2" starts with "progress_a_"
  prefs->setString("rworder_a_b", R"(["2"])");
  // Both keys start with "progress_a_", so the prefix alone cannot tell the accounts apart. A
  // selection by prefix only would list record 2 here, and clearUser("a") would delete it.
  EXPECT_EQ(idsOf(wait(store->allProgress("a"))), std::vector<std::string>{"1"});
  wait(store->clearUser("a"));
  EXPECT_FALSE(prefs->containsKey("progress_a_1"));
  EXPECT_TRUE(prefs->containsKey("progress_a_b_2"));
  EXPECT_TRUE(prefs->containsKey("rworder_a_b"));
  EXPECT_EQ(idsOf(wait(store->allProgress("a_b"))), std::vector<std::string>{"2"});
}

TEST_F(ContentProgressStoreTest, ClearingAnAccountRemovesItsRecordsAndOrderOnly) {
  // Both accounts save the same id, so deleting by content id without regard to the account would
  // show up here.
  ASSERT_TRUE(save(record("a", "1", ContentType::movie, 100, 3000)));
  ASSERT_TRUE(save(record("z", "1", ContentType::movie, 100, 3000)));
  wait(store->clearUser("a"));
  EXPECT_TRUE(wait(store->allProgress("a")).empty());
  EXPECT_FALSE(order("a"));
  EXPECT_EQ(wait(store->allProgress("z")).size(), 1u);
  EXPECT_TRUE(order("z"));
}

TEST_F(ContentProgressStoreTest, TheCleanUpRunsWeeklyAndDropsRecordsOlderThanNinetyDays) {
  // Works out the time at each call, in milliseconds since the epoch, the unit in which the last
  // clean-up time is stored.
  const auto nowMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
  };
  plant(record("a", "91", ContentType::movie, 100, 3000, 91 * kDay));
  // A second account is included because the clean-up goes through the records of all accounts and
  // not just one.
  plant(record("b", "91", ContentType::movie, 100, 3000, 91 * kDay));
  plant(record("a", "89", ContentType::movie, 100, 3000, 89 * kDay));
  // Unreadable, so it has no usable age; the clean-up deletes it all the same.
  prefs->setString("progress_b_broken", "{");
  prefs->setInt(kProgressCleanupKey, nowMs() - std::chrono::milliseconds(6 * kDay).count());
  wait(store->runCleanup());
  EXPECT_TRUE(prefs->containsKey("progress_a_91")) << "six days after the last run nothing happens";

  // Eight days is past the weekly interval, so this run goes ahead. Of the records, 91 days is
  // over the limit of 90 and 89 is not.
  prefs->setInt(kProgressCleanupKey, nowMs() - std::chrono::milliseconds(8 * kDay).count());
  wait(store->runCleanup());
  EXPECT_FALSE(prefs->containsKey("progress_a_91"));
  EXPECT_FALSE(prefs->containsKey("progress_b_91"));
  EXPECT_FALSE(prefs->containsKey("progress_b_broken"));
  EXPECT_TRUE(prefs->containsKey("progress_a_89"));
  EXPECT_EQ(prefs->getInt(kProgressCleanupKey), std::optional<std::int64_t>(nowMs()));

  // Planted again to show whether the next call does any work. The previous run stored the current
  // time, so this one returns early and the entry stays.
  prefs->setString("progress_b_broken", "{");
  wait(store->runCleanup());
  EXPECT_TRUE(prefs->containsKey("progress_b_broken")) << "the run just stored its time";
}

TEST_F(ContentProgressStoreTest, ContinueWatchingFollowsTheRecentOrderThenTheNewestRecords) {
  auto a = record("u", "a", ContentType::movie, 100, 3000, 1h);
  auto b = record("u", "b", ContentType::movie, 100, 3000, 2h);
  auto c = record("u", "c", ContentType::movie, 100, 3000, 3h);
  auto d = record("u", "d", ContentType::movie, 100, 3000, 30min);
  auto tiny = record("u", "tiny", ContentType::movie, 5, 3000);
  auto channel = record("u", "ch", ContentType::channel, 0, 0);
  for (const auto& r : {a, b, c, d, tiny, channel}) plant(r);
  // Only "b" and "a" count from this list: "ch" is a channel, "tiny" has just 5 s watched, "gone"
  // has no record and the second "b" is a repeat. The remaining candidates follow by age, "d" at
  // 30 minutes before "c" at 3 hours, although "d" is the newest of all.
  prefs->setString("rworder_u", R"(["b","a","ch","tiny","gone","b"])");
  auto all = shareRecords(wait(store->allProgress("u")));
  const auto items = wait(store->continueWatching("u", all));
  EXPECT_EQ(idsOf(items), (std::vector<std::string>{"b", "a", "d", "c"}));
  EXPECT_EQ(items[0].title, std::optional<std::string>("b")) << "an untitled record is titled by its id";
  EXPECT_TRUE(wait(store->continueWatching("", all)).empty());
}

TEST_F(ContentProgressStoreTest, RecentChannelsAreTheTenNewestAndUntitledOnesNamedByTheirId) {
  for (int i = 0; i < 12; ++i) {
    // The age grows with the number, so c0 is the newest and the ten kept are c0 to c9.
    auto r = record("u", "c" + std::to_string(i), ContentType::channel, 0, 0, std::chrono::minutes(i));
    if (i == 0) r.contentTitle = "Notícias";
    plant(r);
  }
  const auto channels = wait(store->recentChannels("u", shareRecords(wait(store->allProgress("u")))));
  ASSERT_EQ(channels.size(), 10u);
  EXPECT_EQ(channels[0].title, std::optional<std::string>("Notícias"));
  EXPECT_EQ(channels[1].title, std::optional<std::string>("Canal c1"));
  EXPECT_EQ(channels[9].id, "c9");
  EXPECT_FALSE(channels[1].seriesId);
}

TEST_F(ContentProgressStoreTest, PurgingRemovesTheRecordsWithoutMeaningfulProgress) {
  plant(record("u", "keep", ContentType::movie, 100, 3000));
  // Planted because saving would not have written it: 3 s of 3000 is not meaningful.
  plant(record("u", "drop", ContentType::movie, 3, 3000));
  // The answer names the ids that were removed, so a caller can tell which records went.
  EXPECT_EQ(wait(store->purgeNonMeaningful("u")), std::vector<std::string>{"drop"});
  EXPECT_EQ(idsOf(wait(store->allProgress("u"))), std::vector<std::string>{"keep"});
  EXPECT_EQ(idsOf(wait(store->meaningfulProgress("u"))), std::vector<std::string>{"keep"});
}

TEST_F(ContentProgressStoreTest, TheLastAccountIsFreshForADayAndNotFromTheFuture) {
  wait(cache->rememberLastAccount("acc"));
  EXPECT_EQ(wait(cache->lastAccountId()), std::optional<std::string>("acc"));
  const auto stored = clock.wallNow();
  struct Case {
    // Offset of the clock from the moment the account was stored; a negative value puts the clock
    // before that moment.
    core::Duration sinceStored;
    bool fresh;
  };
  const Case cases[] = {
      {23h, true}, {24h - 1s, true}, {24h, false}, {25h, false},
      {-1min, true},   // a slightly fast clock elsewhere
      {-1h, false},    // stored in the future: the clock was set back
  };
  for (const auto& c : cases) {
    // Moves the clock around one stored timestamp. Exactly 24 h is already stale, so the upper
    // limit is exclusive; a timestamp one minute ahead of the clock is tolerated and one hour
    // ahead is not.
    clock.setWallTime(stored + c.sinceStored);
    EXPECT_EQ(wait(cache->lastAccountId()).has_value(), c.fresh)
        << std::chrono::duration_cast<std::chrono::minutes>(c.sinceStored).count() << " min";
    // The variant that reads given preferences directly, without a task to wait for, has to agree
    // in every case.
    EXPECT_EQ(cache->lastAccountIdIn(*prefs).has_value(), c.fresh);
  }
  // Back to the moment of storing, so that age cannot be the reason for the refusals below.
  clock.setWallTime(stored);
  prefs->setString(kLastAccountTimestampKey, "not a date");
  EXPECT_FALSE(wait(cache->lastAccountId()));
  wait(cache->rememberLastAccount(""));
  EXPECT_FALSE(wait(cache->lastAccountId())) << "an empty id";
  wait(cache->rememberLastAccount("acc"));
  // Both keys have to go: the account id and the time stored with it.
  wait(cache->forgetLastAccount());
  EXPECT_FALSE(prefs->containsKey(kLastAccountIdKey));
  EXPECT_FALSE(prefs->containsKey(kLastAccountTimestampKey));
  EXPECT_FALSE(wait(cache->lastAccountId()));
}

}  // namespace
