// XtreamProvider over its real parts: the fake Xtream-style server on 127.0.0.1, the
// persistent cache in a temporary folder, the secure store on a vault file, the preferences on
// a file, and a FakeClock for every wait and time limit.
#include <memory>

#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/async/worker_pool.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/app/catalogue/xtream_provider_test_access.hpp"
#include "tests/app/core/cache/persistent_cache_service_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pool_hold.hpp"

namespace narvo::catalogue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Task;
using narvo::test::FakeAccount;
using narvo::test::FakeFault;
using narvo::test::FakeXtreamServer;
using narvo::test::PoolHold;
using test::account;
using test::encode;
using test::LogCapture;
using test::serverOptions;
using test::XtreamProviderTest;
using CacheAccess = narvo::core::test::PersistentCacheServiceTestAccess;
using ProviderAccess = narvo::catalogue::test::XtreamProviderTestAccess;

// ---- core state ---------------------------------------------------------------------------

TEST_F(XtreamProviderTest, NestedBatchesGiveOneNotificationAlsoWhenTheActionFails) {
  start({});
  int n = countNotifications();
  XtreamProvider* p = provider.get();
  // Three changes at two depths, one in outer and two in inner, must end as one notification when
  // the outermost batch finishes. Announcing at the end of the inner batch as well would give 2.
  std::function<Task<void>()> inner = [p]() -> Task<void> {
    p->notifyChanged();
    p->notifyChanged();
    return Task<void>::fromValue();
  };
  std::function<Task<void>()> outer = [p, inner]() -> Task<void> {
    p->notifyChanged();
    return p->batchNotifications(inner);
  };
  wait(provider->batchNotifications(outer));
  EXPECT_EQ(notifications(n), 1);

  // A batch that fails still announces the change made before the error, so the count goes from 1
  // to 2, and the error itself reaches the caller.
  std::function<Task<void>()> failing = [p]() -> Task<void> {
    p->notifyChanged();
    return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("boom")));
  };
  EXPECT_THROW(wait(provider->batchNotifications(failing)), std::runtime_error);
  EXPECT_EQ(notifications(n), 2);

  // After dispose a change is silent: the count stays at 2.
  provider->dispose();
  provider->notifyChanged();
  EXPECT_EQ(notifications(n), 2);
}

TEST_F(XtreamProviderTest, SerializedOperationsRunOneAfterTheOtherPastAFailure) {
  start({});
  std::vector<std::string> order;
  // The gate keeps the first operation unfinished after it has started, which is what tells
  // "started in order" from "run one after the other".
  core::Completer<void> firstGate;
  std::function<Task<void>()> first = [&order, firstGate]() -> Task<void> {
    order.push_back("first starts");
    return firstGate.task();
  };
  std::function<Task<void>()> second = [&order]() -> Task<void> {
    order.push_back("second");
    return Task<void>::fromValue();
  };
  auto a = watch(provider->runSerialized(first));
  auto b = watch(provider->runSerialized(second));
  // A predicate that is never true turns the call into a fixed 30 ms of main loop, long enough for
  // a second operation that did not wait to show itself in order.
  narvo::test::runMainLoopUntil([] { return false; }, 30ms);
  EXPECT_EQ(order, std::vector<std::string>{"first starts"});
  // The failure belongs to the first caller alone. The queue goes on, so b ends without an error
  // and "second" is recorded after it.
  firstGate.fail(std::make_exception_ptr(std::runtime_error("first failed")));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return a->done && b->done; }));
  EXPECT_TRUE(a->error);
  EXPECT_FALSE(b->error);
  EXPECT_EQ(order, (std::vector<std::string>{"first starts", "second"}));
}

TEST_F(XtreamProviderTest, MakingAnAccountActiveRecordsItAsTheLastAccount) {
  start({account("a", "http://tv.example.org", "ana", "pw"), account("b", "http://tv.example.org", "bia", "pw")});
  std::vector<std::string> remembered;
  provider->hooks().rememberLastAccount = [&remembered](std::string id) { remembered.push_back(id); };
  provider->setActiveAccount("b");
  // An id that no account has must not reach the hook: the recorded list goes straight from "b" to
  // "a".
  provider->setActiveAccount("missing");
  provider->setActiveAccount("a");
  EXPECT_EQ(remembered, (std::vector<std::string>{"b", "a"}));
}

TEST_F(XtreamProviderTest, AProblemFlagKeepsTheStoredAddressAndSavesOnlyAChange) {
  const std::string https = "https://tv.example.org:8443";
  start({account("a", https, "ana", "pw")});
  provider->setActiveAccount("a");
  int n = countNotifications();
  wait(provider->markActiveAccountProblem(std::string("Expired"), std::string("2024-01-01T00:00:00.000")));
  EXPECT_EQ(notifications(n), 1);
  ASSERT_TRUE(provider->activeAccount());
  EXPECT_TRUE(provider->activeAccount()->isExpired());
  EXPECT_EQ(provider->activeAccount()->url(), https);  // never rewritten to http
  EXPECT_EQ(provider->accounts().front().status(), std::optional<std::string>("Expired"));
  // Read from the storage and not from the provider, so the check covers what a next start would
  // find: the new status beside the unchanged https address.
  auto stored = wait(storage_->read(kAccountsKey, {}));
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("Expired"), std::string::npos);
  EXPECT_NE(stored->find(https), std::string::npos);

  // The sentinel makes a further save visible, since any write of the accounts would replace it.
  // The same status with no date counts as no change, so there is neither a notification nor a
  // write.
  wait(storage_->write(kAccountsKey, "sentinel", {}));
  wait(provider->markActiveAccountProblem(std::string("Expired"), std::nullopt));  // the same flag
  EXPECT_EQ(notifications(n), 1);
  EXPECT_EQ(wait(storage_->read(kAccountsKey, {})), std::optional<std::string>("sentinel"));
}

TEST_F(XtreamProviderTest, ItemsWithoutAnActiveAccountAreEmptyAndLegacyKeysArePruned) {
  // Set before start because the pruning happens while the provider is created. movies_other
  // shares its prefix with a legacy key and must stay, so a match on "movies_" alone would remove
  // too much.
  prefs_->setString("movies_cache_1", "x");
  prefs_->setString("live_cache_2", "x");
  prefs_->setString("movies_other", "kept");
  start({account("a", "http://tv.example.org", "ana", "pw")});
  EXPECT_FALSE(provider->activeAccount());
  EXPECT_EQ(provider->accounts().size(), 1u);
  EXPECT_TRUE(provider->movieItems()->empty());
  EXPECT_TRUE(provider->liveItems()->empty());
  EXPECT_FALSE(prefs_->containsKey("movies_cache_1"));
  EXPECT_FALSE(prefs_->containsKey("live_cache_2"));
  EXPECT_TRUE(prefs_->containsKey("movies_other"));
}

// ---- loaders ------------------------------------------------------------------------------

TEST_F(XtreamProviderTest, ConcurrentLoadsShareOneRequestAndAForcedOneMakesItsOwn) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  int n = countNotifications();
  // The three calls are made before the main loop turns again, so the second finds the first still
  // in flight and joins it. The forced one does not join: two requests in total, where no sharing
  // would give three and sharing everything would give one.
  auto first = provider->loadMovies();
  auto second = provider->loadMovies();
  auto forced = provider->loadMovies(true);
  RowsResult a = wait(first), b = wait(second), f = wait(forced);
  // Compares the pointers: callers that share a load get the same rows object, not equal copies.
  EXPECT_EQ(a.valueOrThrow().get(), b.valueOrThrow().get());
  EXPECT_EQ(sizeOf(a), 120u);
  EXPECT_EQ(sizeOf(f), 120u);
  EXPECT_EQ(requestsFor(server, "get_vod_streams"), 2u);
  EXPECT_EQ(requestsFor(server, "get_vod_categories"), 2u);  // the shared one and the forced one
  EXPECT_GE(notifications(n), 1);
  // The forced request asked the server for no cache.
  auto log = server.requests();
  std::size_t noCache = 0;
  for (const auto& r : log)
    if (r.param("action") == "get_vod_streams" && r.header("cache-control") == "no-cache") ++noCache;
  EXPECT_EQ(noCache, 1u);
  EXPECT_EQ(provider->movieItems()->size(), 120u);
  ASSERT_TRUE(ProviderAccess::movieCategoryNames(*provider));
  EXPECT_FALSE(ProviderAccess::movieCategoryNames(*provider)->empty());
  // The list was written for the next start.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !CacheAccess::hasPendingWrite(cache, "movies_a"); }));
  // The file's name is the cache key plus .json. It is looked for once the pending write has
  // ended, as loading returns without waiting for the disk.
  EXPECT_TRUE(fs::exists(home_.dataHome() / "content_cache" / "movies_a.json"));
  // Memory hit: no new request.
  wait(provider->loadMovies());
  EXPECT_EQ(requestsFor(server, "get_vod_streams"), 2u);
}

// An account made active without a reset (a cached profile picked) never waits for the load of
// the account before it: that one may be slow or stuck, and its rows are not this account's.
TEST_F(XtreamProviderTest, ALoadIsSharedOnlyWithinOneAccount) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  // The fault is tied to the login "user", which is account a's, so b's request for the same
  // action is answered without the delay.
  server.setFault("get_series", FakeFault{.headDelay = 4s}, "user");
  auto slow = watch(provider->loadSeries());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsFor(server, "get_series") == 1; }, 3s));
  provider->setActiveAccount("b");
  // Real time is measured because the delay is the server's own, which the FakeClock does not
  // drive. Had b joined a's load, it would have sat through what remained of the 4 s.
  const auto started = std::chrono::steady_clock::now();
  RowsResult other = wait(provider->loadSeries());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "b waited for a's load";
  EXPECT_EQ(sizeOf(other), 30u);
  EXPECT_EQ(requestsFor(server, "get_series"), 2u);
  // The server is a local of this test and goes before the provider, so a's load gets up to 8 s to
  // end while the server is still there. How it ends does not matter, hence no assertion.
  narvo::test::runMainLoopUntil([&] { return slow->done; }, 8s);
}

TEST_F(XtreamProviderTest, ARetryableFailureIsTriedTwice700msApartOnTheClock) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  server.setFault("get_series", FakeFault{.status = 500});
  auto out = watch(provider->loadSeries());
  // The request's own timeout is a pending timer too: wait for the retry's.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
    return requestsFor(server, "get_series") == 1 && clock.nextTimerIn() == 700ms;
  }));
  // Stops one millisecond short of the retry. The 30 ms of loop time after it lets a retry that
  // came too early reach the server; the last millisecond then makes the full 700.
  clock.advance(699ms);
  narvo::test::runMainLoopUntil([] { return false; }, 30ms);
  EXPECT_EQ(requestsFor(server, "get_series"), 1u);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  EXPECT_EQ(requestsFor(server, "get_series"), 2u);
  // The failed load arrives as a value that holds a failure, not as an error thrown by the task.
  // After the second 500 there is no third attempt.
  ASSERT_TRUE(out->value);
  ASSERT_TRUE(out->value->isFailure());
  EXPECT_TRUE(LogCapture::instance().contains("getSeries falhou"));
  // The categories were fetched in the first attempt and reused by the second.
  EXPECT_EQ(requestsFor(server, "get_series_categories"), 1u);
}

TEST_F(XtreamProviderTest, ALongListArrivesInChunksAndItsWaitersGetTheWholeList) {
  // The first rows come once the whole body is read; the rest follows chunk by chunk, each a
  // worker's build and a main-loop turn. Two dozen of them keep the list in flight while the
  // waiter comes in (a slow body would not: nothing is handed over before its end).
  FakeXtreamServer server(serverOptions(25000));
  startOnServer(server);
  RowsResult first = wait(provider->loadMovies());
  EXPECT_EQ(sizeOf(first), 1000u);  // usable at once
  // The load still counts as in flight although its first caller already has 1000 rows. The call
  // below depends on that: with nothing in flight there would be no list to wait for.
  ASSERT_EQ(provider->inFlightCount(), 1u);
  // The second argument asks for the whole list. The call joins the one that is arriving, so the
  // server still sees a single get_vod_streams.
  RowsResult full = wait(provider->loadMovies(false, true));
  EXPECT_EQ(sizeOf(full), 25000u);
  EXPECT_EQ(provider->movieItems()->size(), 25000u);
  EXPECT_EQ(provider->inFlightCount(), 0u);
  EXPECT_EQ(requestsFor(server, "get_vod_streams"), 1u);
  // A waiter was there: the list was written before it was handed over.
  EXPECT_TRUE(fs::exists(home_.dataHome() / "content_cache" / "movies_a.json"));
  // Reading the list back through the cache shows that the file holds the 25000 rows and not just
  // the 1000 handed over first.
  RowsPtr stored = wait(cache.load("movies_a"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 25000u);
}

TEST_F(XtreamProviderTest, WithoutWaitersTheWholeListIsWrittenTwoSecondsAfterItsLastChunk) {
  // 1001 rows is the smallest list that comes in two parts: 1000 at once and a last chunk of one.
  FakeXtreamServer server(serverOptions(1001));
  startOnServer(server);
  int n = countNotifications();
  RowsResult first = wait(provider->loadMovies());
  EXPECT_EQ(sizeOf(first), 1000u);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->movieItems()->size() == 1001u; }));
  int afterLast = notifications(n);
  EXPECT_GE(afterLast, 2);  // the first rows, then the last chunk at once
  // Loop time does not move the FakeClock, so the file's absence after 50 ms shows that the write
  // waits on a timer. With a waiter, as in the test before, the list is on disk before it is
  // handed over.
  narvo::test::runMainLoopUntil([] { return false; }, 50ms);
  EXPECT_FALSE(fs::exists(home_.dataHome() / "content_cache" / "movies_a.json"));
  clock.advance(2s);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(home_.dataHome() / "content_cache" / "movies_a.json"); }));
}

TEST_F(XtreamProviderTest, AWaiterGivesUpAfter180sAndAReplacedListFailsItsWaiters) {
  FakeXtreamServer server(serverOptions(20000));
  startOnServer(server);
  RowsResult first = wait(provider->loadMovies());
  ASSERT_EQ(sizeOf(first), 1000u);
  auto full = watch(provider->loadMovies(false, true));
  // The waiter's time limit has to be on the clock before the advance. A timer set afterwards
  // would count its 180 s from the new time and would not fire.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() > 0 && provider->inFlightCount() == 1; }));
  clock.advance(180s);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return full->done; }));
  ASSERT_TRUE(full->value->isFailure());
  EXPECT_EQ(full->value->error().code(), "NETWORK_ERROR");
  EXPECT_TRUE(LogCapture::instance().contains("Catálogo completo não chegou (movies_a)"));

  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->inFlightCount() == 0; }, 20s));
  // Giving up ends one caller's wait and not the load: the remaining chunks still reach
  // movieItems.
  EXPECT_EQ(provider->movieItems()->size(), 20000u);  // the load itself went on

  // A list that is still arriving when another account becomes active: its chunks are refused
  // and its last one fails whoever waits for it.
  RowsResult forced = wait(provider->loadMovies(true));
  ASSERT_EQ(sizeOf(forced), 1000u);
  {
    // The rest of the list is built on the workers: held, it cannot arrive before the switch.
    PoolHold hold(core::WorkerPool::cpu());
    // With the workers held the list cannot finish. If it had, the call below would be answered
    // from memory and nobody would be waiting when the account changes.
    ASSERT_EQ(provider->inFlightCount(), 1u);
    auto waiting = watch(provider->loadMovies(false, true));
    // A short turn of the loop lets the waiter attach itself to the list in flight before the
    // switch.
    narvo::test::runMainLoopUntil([] { return false; }, 5ms);
    ASSERT_EQ(provider->inFlightCount(), 1u);
    // The order matters: the account changes while the chunks are held, and the release then
    // delivers them to a provider where b is active. Releasing first could let the list complete
    // for a.
    provider->setActiveAccount("b");
    hold.release();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return waiting->done; }, 20s));
    ASSERT_TRUE(waiting->value->isFailure());
    // The reason is looked for in the error's details. If they are missing, value_or gives an
    // empty text, which does not contain the message, so the check fails and does not throw.
    EXPECT_NE(waiting->value->error().details().value_or("").find("Carga de filmes interrompida."), std::string::npos)
        << waiting->value->error().details().value_or("");
  }
  // The interrupted load also has to leave the in-flight table, or a later load of the same key
  // would join a list that no longer arrives.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->inFlightCount() == 0; }, 20s));
}

TEST_F(XtreamProviderTest, AnAccountSwitchDuringThePersistentReadGivesAnEmptySuccessAndStoresNothing) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  wait(provider->loadMovies());
  // Clears what is in memory and leaves the file, so the next load has to go to the persistent
  // cache. The pending write is waited for below, so that the read finds the whole list there.
  provider->resetCatalogueState();
  ASSERT_FALSE(provider->hasMemoryKey("movies_a"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !CacheAccess::hasPendingWrite(cache, "movies_a"); }));

  auto out = watch(provider->loadMovies());  // now reading the persistent file
  // The switch comes before the main loop turns again, so the read begun for a completes with b
  // active.
  provider->setActiveAccount("b");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  // The caller gets a success with 0 rows: not a failure, and not a's 120 films under b's name.
  // The request count stays at 1 because the abandoned read does not go on to the server.
  ASSERT_TRUE(out->value->isSuccess());
  EXPECT_EQ(sizeOf(*out->value), 0u);
  EXPECT_FALSE(provider->hasMemoryKey("movies_a"));
  EXPECT_EQ(requestsFor(server, "get_vod_streams"), 1u);
}

TEST_F(XtreamProviderTest, AStaleListIsServedAndReloadedAfterItsDelay) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  struct Case {
    core::Duration age;
    std::size_t reloads;
  };
  // A list of 7 hours is due for a reload and one of 1 hour is not. Both are served from the cache
  // first.
  for (Case c : {Case{7h, 1}, Case{1h, 0}}) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::hours>(c.age).count());
    provider->resetCatalogueState();
    // The age is made by saving at the default start and then moving the wall clock on by c.age,
    // so the 7h case reads an entry written 7 hours before.
    clock.setWallTime(core::FakeClock::defaultWallStart());
    // One saved row against the server's 120 lets the size tell who answered: 1 means the cached
    // list, 120 the reloaded one.
    wait(cache.save("movies_a", std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(
                                    {engine::EncodableMap{{"stream_id", engine::EncodableValue(std::int64_t{1})}}}))));
    clock.setWallTime(core::FakeClock::defaultWallStart() + c.age);
    server.clearRequests();
    RowsResult served = wait(provider->loadMovies());
    EXPECT_EQ(sizeOf(served), 1u);
    // The reload waits 8 s after the list is served: nothing at 7999 ms, then one millisecond more
    // completes the delay.
    clock.advance(7999ms);
    narvo::test::runMainLoopUntil([] { return false; }, 30ms);
    EXPECT_EQ(requestsFor(server, "get_vod_streams"), 0u);
    clock.advance(1ms);
    // When no reload is expected the predicate stays false and the call lasts its full 300 ms,
    // which gives an unwanted request time to appear. Its return value is therefore not asserted.
    narvo::test::runMainLoopUntil([&] { return requestsFor(server, "get_vod_streams") > 0; }, 300ms);
    EXPECT_EQ(requestsFor(server, "get_vod_streams"), c.reloads);
    if (c.reloads) {
      ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->movieItems()->size() == 120u; }));
    }
    // Leaves the loop some time for work of this pass before the next one resets the state and
    // saves movies_a again.
    narvo::test::runMainLoopUntil([] { return false; }, 50ms);
  }
}

TEST_F(XtreamProviderTest, TheLeastRecentlyUsedAccountIsEvictedByTheDeviceProfile) {
  struct Case {
    core::DeviceCapacityProfile profile;
    std::vector<std::string> kept;
  };
  // The accounts are loaded in the order a, b, c, d. A mid-range device keeps three, so a, the one
  // used longest ago, goes; a low-end device keeps just the last, d.
  for (Case c : {Case{core::DeviceCapacityProfile::midRange, {"b", "c", "d"}},
                 Case{core::DeviceCapacityProfile::lowEnd, {"d"}}}) {
    FakeXtreamServer server(serverOptions());
    startOnServer(server, c.profile);
    for (std::string id : {"a", "b", "c", "d"}) {
      provider->setActiveAccount(id);
      ASSERT_TRUE(wait(provider->loadLiveChannels()).isSuccess());
    }
    for (std::string id : {"a", "b", "c", "d"}) {
      bool kept = std::find(c.kept.begin(), c.kept.end(), id) != c.kept.end();
      // Asks about memory alone. An evicted account may still have its file in the cache folder,
      // and that does not count here.
      EXPECT_EQ(provider->hasMemoryKey("live_" + id), kept) << id;
    }
    narvo::test::runMainLoopUntil([] { return false; }, 100ms);
    // The provider goes before this pass's server, and before the next start replaces the capacity
    // service it points to.
    provider.reset();
  }
}

TEST_F(XtreamProviderTest, LiveServerErrorsAndTimeOutsAreFailuresNotEmptyLists) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  server.setFault("get_live_streams", FakeFault{.status = 503});
  RowsResult down = wait(provider->loadLiveChannels());
  ASSERT_TRUE(down.isFailure());
  EXPECT_EQ(down.error().code(), "SERVER_ERROR");
  EXPECT_TRUE(LogCapture::instance().contains("getLiveStreams falhou"));

  // The server holds its reply for 3 s of real time while the limit of 15 s runs on the FakeClock.
  // The advance below therefore passes the limit long before an answer could come.
  server.setFault("get_live_streams", FakeFault{.headDelay = 3000ms});
  auto slow = watch(provider->loadLiveChannels(true));
  // Waits for the request's limit to be set on the clock. Advancing earlier would leave it with
  // its whole 15 s still to run.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() > 0; }));
  clock.advance(15s);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return slow->done; }));
  ASSERT_TRUE(slow->value->isFailure());
  EXPECT_EQ(slow->value->error().code(), "NETWORK_ERROR");

  // Neither failure sticks: once the server answers again, a forced load succeeds with its 40
  // channels and liveItems shows them.
  server.clearFaults();
  RowsResult up = wait(provider->loadLiveChannels(true));
  ASSERT_TRUE(up.isSuccess());
  EXPECT_EQ(sizeOf(up), 40u);
  EXPECT_TRUE(provider->liveItems()->size() == 40u);
}

// ---- stream addresses ---------------------------------------------------------------------

TEST_F(XtreamProviderTest, StreamUrlsKeepTheSchemeAndEncodeEachPathSegment) {
  // The login is chosen for what a path cannot carry as it is. The ã becomes its two UTF-8 bytes,
  // %C3%A3, and "/", "?" and "#" become %2F, %3F and %23. An unencoded slash would split the
  // password into two segments, and an unencoded "?" would start the query.
  start({account("s", "https://tv.example.org:8443/", "joão", "p/w?#"), account("p", "http://tv.example.org//", "u", "p")});
  // Without an active account there is no address to build from, so the call throws and does not
  // return a partial one.
  EXPECT_THROW(provider->buildStreamUrl("1", "movie", "mkv"), core::Exception);
  provider->setActiveAccount("s");
  struct Case {
    std::string id, kind, ext, url;
  };
  // Besides the encoding, the rows pin the extension rules: an empty one for a film becomes mp4,
  // and " mp4 " loses its spaces. The id is encoded like the login, so "a/b" stays one segment,
  // a%2Fb.
  for (const Case& c : std::vector<Case>{
           {"10", "movie", "mkv", "https://tv.example.org:8443/movie/jo%C3%A3o/p%2Fw%3F%23/10.mkv"},
           {"10", "movie", "", "https://tv.example.org:8443/movie/jo%C3%A3o/p%2Fw%3F%23/10.mp4"},
           {"7", "series", " mp4 ", "https://tv.example.org:8443/series/jo%C3%A3o/p%2Fw%3F%23/7.mp4"},
           {"3", "timeshift", "ts", "https://tv.example.org:8443/timeshift/jo%C3%A3o/p%2Fw%3F%23/3.ts"},
           {"a/b", "live", "ts", "https://tv.example.org:8443/live/jo%C3%A3o/p%2Fw%3F%23/a%2Fb.ts"},
       })
    EXPECT_EQ(provider->buildStreamUrl(c.id, c.kind, c.ext), c.url) << c.kind << " " << c.ext;

  auto settings = core::SettingsProvider::loadFromPreferences(*prefs_);
  // The extension comes from the settings: ts while no format has been chosen, m3u8 once it is
  // set. The rest of the address stays the same.
  EXPECT_EQ(liveStreamUrl(*provider, *settings, "5"), "https://tv.example.org:8443/live/jo%C3%A3o/p%2Fw%3F%23/5.ts");
  settings->setLiveStreamFormat(core::LiveStreamFormat::m3u8);
  EXPECT_EQ(liveStreamUrl(*provider, *settings, "5"), "https://tv.example.org:8443/live/jo%C3%A3o/p%2Fw%3F%23/5.m3u8");

  provider->setActiveAccount("p");  // one trailing slash of two goes
  EXPECT_EQ(provider->buildStreamUrl("1", "live", "ts"), "http://tv.example.org//live/u/p/1.ts");
}

TEST_F(XtreamProviderTest, ALinkAccountGetsThePlaceholderUntilItsIndexIsLoaded) {
  FakeXtreamServer server(serverOptions());
  const std::string link = server.baseUrl() + "/get.php?username=user&password=pass&type=m3u_plus&output=ts";
  // A link account keeps the whole playlist link as its address and leaves the user and password
  // empty.
  start({account("m", link, "", "")});
  provider->setActiveAccount("m");
  // The placeholder carries the account id and the stream id, here m and 1. Its host ends in
  // .invalid, a domain reserved so that it does not resolve.
  EXPECT_EQ(provider->buildStreamUrl("1", "live", "ts"), "http://m3u.narvo.invalid/m/indice-nao-carregado/1");
  // Loaded through the provider's own loader, so the index the test reads is the one
  // buildStreamUrl finds afterwards.
  sources::CatalogoM3uPtr index = wait(provider->playlistLoader().load("m"));
  ASSERT_TRUE(index->live && !index->live->empty());
  core::FieldValue idField = (*index->live)[0].get("stream_id");
  std::string id = idField.asInt() ? std::to_string(*idField.asInt()) : std::string(idField.asText().value_or(""));
  ASSERT_FALSE(id.empty());
  std::string url = provider->buildStreamUrl(id, "live", "ts");
  // rfind with position 0 tests the beginning of the text: the address now starts with the
  // server's, as the playlist gives it.
  EXPECT_EQ(url.rfind(server.baseUrl(), 0), 0u) << url;
  EXPECT_EQ(url.find("indice-nao-carregado"), std::string::npos);

  // The link account's lists come through the same loaders, answered from the index.
  RowsResult live = wait(provider->loadLiveChannels());
  ASSERT_TRUE(live.isSuccess());
  EXPECT_EQ(sizeOf(live), index->live->size());
}

// ---- details ------------------------------------------------------------------------------

TEST(NormalizeEpisodes, GroupsAListBySeasonAndKeepsAMap) {
  using engine::EncodableList;
  using engine::EncodableMap;
  using engine::EncodableValue;
  // The three episodes cover the forms a season can take: a number, a text and none at all.
  EncodableValue one = EncodableMap{{"id", EncodableValue("e1")}, {"season", EncodableValue(std::int64_t{2})}};
  EncodableValue two = EncodableMap{{"id", EncodableValue("e2")}, {"season", EncodableValue("1")}};
  EncodableValue bare = EncodableMap{{"id", EncodableValue("e3")}};
  // The text "junk" is not an episode and is dropped. The number 2 becomes the key "2", and the
  // episode without a season joins season "1" after the one that names it, so two keys hold three
  // episodes.
  EncodableMap grouped = normalizeEpisodes(EncodableList{one, EncodableValue("junk"), two, bare});
  ASSERT_EQ(grouped.size(), 2u);
  EXPECT_EQ(grouped["2"].asList(), (EncodableList{one}));
  EXPECT_EQ(grouped["1"].asList(), (EncodableList{two, bare}));
  EncodableMap map{{"1", EncodableValue(EncodableList{one})}};
  // Episodes already grouped in a map come back unchanged; a null or a plain text gives an empty
  // map and no error.
  EXPECT_EQ(normalizeEpisodes(map), map);
  EXPECT_TRUE(normalizeEpisodes(EncodableValue()).empty());
  EXPECT_TRUE(normalizeEpisodes(EncodableValue("x")).empty());
}

// Seasons 2, 10 and 1 keep that order (a list's first appearance, a map's reply order), not the
// text order "1", "10", "2" of the map that holds them.
TEST(NormalizeEpisodes, SeasonsKeepTheOrderTheyComeIn) {
  using engine::EncodableList;
  using engine::EncodableMap;
  using engine::EncodableValue;
  auto episode = [](const char* id, std::int64_t season) {
    return EncodableValue(EncodableMap{{"id", EncodableValue(id)}, {"season", EncodableValue(season)}});
  };
  // Season 2 appears twice, and its second episode adds no new place: 2, 10, 2, 1 reads as 2, 10,
  // 1.
  const EncodableValue list = EncodableList{episode("a", 2), episode("b", 10), episode("c", 2), episode("d", 1)};
  const EncodableValue map = normalizeEpisodes(list);
  const std::vector<std::string> wanted = {"2", "10", "1"};
  // keyOrder ranks the seasons but does not decide which exist. With {"10"} alone, 10 comes first
  // and the rest follow in text order, 1 then 2. A name the map lacks, "7", is skipped, and
  // without a value there are no seasons, whatever the order given.
  const struct {
    const char* name;
    EncodableValue value;
    std::vector<std::string> keyOrder;
    std::vector<std::string> order;
  } cases[] = {
      {"a list", list, {}, wanted},
      {"a map with the reply's order", map, wanted, wanted},
      {"a map with a partial order", map, {"10"}, {"10", "1", "2"}},
      {"a map with names it lacks", map, {"7", "2", "10", "1"}, wanted},
      {"a map alone", map, {}, {"1", "10", "2"}},
      {"nothing", EncodableValue(), wanted, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(seasonOrderOf(c.value, c.keyOrder), c.order) << c.name;
  // The reader's view of a series info: its stored order, else the map's.
  EncodableMap info{{"episodes", map}, {kSeasonOrderKey, EncodableValue(EncodableList{"2", "10", "1"})}};
  EXPECT_EQ(seasonsInOrder(info), wanted);
  // Without the stored order the reader falls back to the map's own, in which "10" comes before
  // "2".
  info.erase(kSeasonOrderKey);
  EXPECT_EQ(seasonsInOrder(info), (std::vector<std::string>{"1", "10", "2"}));
}

// A server's reply with seasons 2, 10, 1 (as an object and as a list): the series info gives
// them in that order, and so does its cached copy.
TEST_F(XtreamProviderTest, SeriesInfoKeepsTheSeasonOrderOfTheReplyAndItsCache) {
  const std::string episodes = R"({"2": [{"id": "a", "season": 2}], "10": [{"id": "b", "season": 10}], )"
                               R"("1": [{"id": "c", "season": 1}]})";
  const std::string asList = R"([{"id": "a", "season": 2}, {"id": "b", "season": 10}, {"id": "c", "season": 1}])";
  // One server for each shape of the reply, so the two accounts run the same checks: a gets the
  // episodes as an object, b as a list.
  narvo::test::LoopbackServer objeto, lista;
  objeto.on("GET", "/player_api.php", narvo::test::ScriptedReply{.body = R"({"info": {"name": "S"}, "episodes": )" + episodes + "}"});
  lista.on("GET", "/player_api.php", narvo::test::ScriptedReply{.body = R"({"info": {"name": "S"}, "episodes": )" + asList + "}"});
  start({account("a", objeto.baseUrl(), "user", "pass"), account("b", lista.baseUrl(), "user", "pass")});
  const std::vector<std::string> wanted = {"2", "10", "1"};
  for (const char* conta : {"a", "b"}) {
    SCOPED_TRACE(conta);
    provider->setActiveAccount(conta);
    // Both accounts ask for the same series id. The cache key holds the account id too, as in
    // xtream_series_info_a_7 and xtream_series_info_b_7, so b is not answered with a's copy.
    DetailsResult found = wait(provider->getSeriesInfo("7"));
    ASSERT_TRUE(found.isSuccess());
    ASSERT_TRUE(found.valueOrThrow());
    EXPECT_EQ(seasonsInOrder(*found.valueOrThrow()), wanted);
    EXPECT_EQ(found.valueOrThrow()->at("episodes").asMap().size(), 3u);
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
      return fs::exists(home_.dataHome() / "content_cache" / ("xtream_series_info_" + std::string(conta) + "_7.json"));
    }));
    narvo::test::runMainLoopUntil([] { return false; }, 50ms);
    DetailsResult again = wait(provider->getSeriesInfo("7"));
    ASSERT_TRUE(again.isSuccess() && again.valueOrThrow());
    EXPECT_EQ(seasonsInOrder(*again.valueOrThrow()), wanted) << "from the cache";
  }
  // One request per server for two reads: the second order came from the cached copy, which
  // therefore has to hold the order as well as the map.
  EXPECT_EQ(objeto.requestCount("/player_api.php"), 1u);
  EXPECT_EQ(lista.requestCount("/player_api.php"), 1u);
}

// What a reply holds is judged after its episodes are normalised: a plain list of episodes is
// episodes, and an "info" written as [] (PHP's empty array) is an empty info.
TEST_F(XtreamProviderTest, SeriesInfoWithAnEpisodeListAndAnEmptyInfoList) {
  // An empty info list is accepted even with no episodes, which gives a found series of 0 seasons.
  // In the fourth row neither the episodes, numbers that are not maps, nor the info [1] leave
  // anything usable, and in the last there is no info at all; both are refused.
  const struct {
    const char* name;
    const char* body;
    bool found;
    std::size_t seasons;
  } cases[] = {
      {"episode list, info []", R"({"info": [], "episodes": [{"id": "a", "season": 1}, {"id": "b", "season": 2}]})", true, 2},
      {"episode map, info []", R"({"info": [], "episodes": {"1": [{"id": "a", "season": 1}]}})", true, 1},
      {"no episodes, info []", R"({"info": [], "episodes": []})", true, 0},
      {"list of no episodes, info [1]", R"({"info": [1], "episodes": [1, 2]})", false, 0},
      {"no episodes, no info", R"({"episodes": {}})", false, 0},
  };
  // The reply is fixed per path, so every case has its own server. The case's index is also its
  // account id: case 0 is account "0".
  std::vector<std::unique_ptr<narvo::test::LoopbackServer>> servers;
  std::vector<XtreamAccount> accounts;
  for (const auto& c : cases) {
    servers.push_back(std::make_unique<narvo::test::LoopbackServer>());
    servers.back()->on("GET", "/player_api.php", narvo::test::ScriptedReply{.body = c.body});
    accounts.push_back(account(std::to_string(accounts.size()), servers.back()->baseUrl(), "user", "pass"));
  }
  start(accounts);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    provider->setActiveAccount(std::to_string(i));
    // Watched and not waited for, because a refused reply stays pending until the clock is
    // advanced below.
    auto out = watch(provider->getSeriesInfo("7"));
    // A refused reply is tried again after 300 and 500 ms.
    for (auto pause : {300ms, 500ms}) {
      // An accepted reply ends the wait by being done, and the second test then leaves the clock
      // alone. A refused one is advanced once its next timer is the expected pause.
      if (narvo::test::runMainLoopUntil([&] { return out->done || clock.nextTimerIn() == pause; }) && !out->done)
        clock.advance(pause);
    }
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
    ASSERT_EQ(out->value->isSuccess(), c.found);
    if (!c.found) {
      // The first request and one after each pause, 300 and 500 ms, make three.
      EXPECT_EQ(servers[i]->requestCount("/player_api.php"), 3u);
      continue;
    }
    const auto& info = *out->value->valueOrThrow();
    ASSERT_TRUE(info.at("info").is<engine::EncodableMap>());
    // An info sent as [] reaches the reader as an empty map, so code that calls asMap on it needs
    // no special case.
    EXPECT_TRUE(info.at("info").asMap().empty());
    EXPECT_EQ(info.at("episodes").asMap().size(), c.seasons);
  }
}

TEST_F(XtreamProviderTest, SeriesInfoIsTriedThreeTimesStopsOnA4xxAndIsCached) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  server.setFault("get_series_info", FakeFault{.status = 500});
  auto out = watch(provider->getSeriesInfo("1"));
  // Both conditions are needed: the request's own limit is a timer too, so a pending timer alone
  // would not show that the first pause has begun.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsFor(server, "get_series_info") == 1 && clock.nextTimerIn() == 300ms; }));
  clock.advance(300ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsFor(server, "get_series_info") == 2 && clock.nextTimerIn() == 500ms; }));
  // One millisecond short of the second pause: still two requests. The next millisecond brings the
  // third and last attempt.
  clock.advance(499ms);
  narvo::test::runMainLoopUntil([] { return false; }, 30ms);
  EXPECT_EQ(requestsFor(server, "get_series_info"), 2u);
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }));
  EXPECT_EQ(requestsFor(server, "get_series_info"), 3u);
  ASSERT_TRUE(out->value->isFailure());
  EXPECT_TRUE(LogCapture::instance().contains("getSeriesInfo falhou após 3 tentativas"));
  // What a screen may show carries no password.
  EXPECT_EQ(out->value->error().details().value_or("").find("pass"), std::string::npos);

  // A 404 is final: one request, and the failure arrives without the clock being moved.
  server.setFault("get_series_info", FakeFault{.status = 404});
  server.clearRequests();
  DetailsResult missing = wait(provider->getSeriesInfo("1"));
  ASSERT_TRUE(missing.isFailure());
  EXPECT_EQ(requestsFor(server, "get_series_info"), 1u);

  server.clearFaults();
  server.clearRequests();
  // Taken from the server's own list, so the successful part asks for a series the server has.
  const std::string id = firstSeriesId(server);
  DetailsResult found = wait(provider->getSeriesInfo(id));
  ASSERT_TRUE(found.isSuccess());
  ASSERT_TRUE(found.valueOrThrow());
  const auto& episodes = found.valueOrThrow()->at("episodes");
  ASSERT_TRUE(episodes.is<engine::EncodableMap>());
  EXPECT_FALSE(episodes.asMap().empty());
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return fs::exists(home_.dataHome() / "content_cache" / ("xtream_series_info_a_" + id + ".json")); }));
  narvo::test::runMainLoopUntil([] { return false; }, 50ms);
  DetailsResult again = wait(provider->getSeriesInfo(id));
  EXPECT_EQ(requestsFor(server, "get_series_info"), 1u);  // from the cache
  EXPECT_EQ(again.valueOrThrow(), found.valueOrThrow());
  // The second argument forces a fetch past the cached copy, so the count goes from 1 to 2.
  wait(provider->getSeriesInfo(id, true));
  EXPECT_EQ(requestsFor(server, "get_series_info"), 2u);
}

TEST_F(XtreamProviderTest, VodInfoIsFetchedOnceAndCachedAndATransportFailureIsAFailure) {
  FakeXtreamServer server(serverOptions());
  startOnServer(server);
  DetailsResult info = wait(provider->getVodInfo("1"));
  ASSERT_TRUE(info.isSuccess());
  ASSERT_TRUE(info.valueOrThrow());
  // The outcome is not asserted here. The request count below decides whether the details were
  // kept.
  narvo::test::runMainLoopUntil([&] { return fs::exists(home_.dataHome() / "content_cache" / "xtream_vod_info_a_1.json"); });
  narvo::test::runMainLoopUntil([] { return false; }, 50ms);
  wait(provider->getVodInfo("1"));
  EXPECT_EQ(requestsFor(server, "get_vod_info"), 1u);

  server.setFault("get_vod_info", FakeFault{.html = true});
  DetailsResult html = wait(provider->getVodInfo("2"));  // not JSON: no details, no failure
  // A success can hold no details, so a caller has to test the value as well as the result.
  ASSERT_TRUE(html.isSuccess());
  EXPECT_FALSE(html.valueOrThrow());

  // With the server stopped the connection itself fails, which is a failure and not an empty
  // success. The id is new, as "1" could be answered from the cache.
  server.stop();
  DetailsResult down = wait(provider->getVodInfo("3"));
  EXPECT_TRUE(down.isFailure());
  EXPECT_TRUE(LogCapture::instance().contains("getVodInfo falhou"));
}

}  // namespace
}  // namespace narvo::catalogue
