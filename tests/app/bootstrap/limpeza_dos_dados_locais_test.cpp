/*
 * Tests that wiping a user's local data clears each store involved, survives a failing step and
 * keeps the main loop responsive. The fixture builds real progress, parental-control and
 * preference objects over the base fixture's storage, and dados() bundles them for
 * LimpezaDosDadosLocais::passos. Each wipe test seeds data, waits for the returned task, then
 * inspects the stores directly. Because step failures are logged rather than propagated, the
 * captured log is cleared after seeding and read after the wipe. The last test covers
 * CleanupQueue, which runs queued wipes one at a time.
 */
#include "app/bootstrap/limpeza_dos_dados_locais.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "app/browse/buscas_recentes.hpp"
#include "app/core/async/completer.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::bootstrap::DadosLocais;
using narvo::bootstrap::CleanupQueue;
using narvo::bootstrap::LimpezaDosDadosLocais;
using narvo::catalogue::test::LogCapture;
using narvo::core::Task;

// The real store, with the order of its per-account deletions.
class OrderedProgressStore : public narvo::library::ContentProgressStore {
 public:
  using ContentProgressStore::ContentProgressStore;
  // Records the id before delegating, so `cleared` shows the order in which deletions were
  // requested, not the order in which they finished. The id is copied first because the next line
  // moves it away.
  Task<void> clearUser(std::string userId) override {
    cleared.push_back(userId);
    return ContentProgressStore::clearUser(std::move(userId));
  }
  std::vector<std::string> cleared;
};

// Counts through its own connection, so the result is what reached the database file. A failed
// query gives -1 (stepping a null statement never returns SQLITE_ROW), so an expected 0 means that
// the table still exists and is empty.
std::int64_t rowsIn(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM content", -1, &st, nullptr);
  std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// Adds n rows for account "a" with stream ids "0" to n-1. The content table must already exist, so
// callers run the database's init() first.
void insertRows(const fs::path& file, int n) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // One transaction around the loop makes all the inserts share a single commit; committing each
  // of 250,000 rows separately would be very slow.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    std::string sql = "INSERT INTO content(account_id, kind, stream_id, name, raw) VALUES('a', 'movie', '" +
                      std::to_string(i) + "', 'filme', '{}')";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

class LocalDataWipeTest : public narvo::catalogue::test::XtreamProviderTest {
 protected:
  void SetUp() override {
    XtreamProviderTest::SetUp();
    // The lambda reads prefs_ when it is called and returns an already completed task, so opening
    // the preferences adds no wait.
    auto open = [this] { return Task<narvo::core::AppPreferences*>::fromValue(prefs_.get()); };
    progressCache = std::make_unique<narvo::library::ContentProgressCache>(open, &clock);
    store = std::make_shared<OrderedProgressStore>(*progressCache);
    // The provider is built over the recording store, so the per-account deletions a wipe makes
    // through it end up in store->cleared.
    progress = narvo::library::ContentProgressProvider::create(store, &clock);
    narvo::settings::ParentalControlDependencies deps;
    deps.openPreferences = open;
    deps.storage = [this]() -> narvo::core::SecureStorage& { return *storage_; };
    deps.clock = &clock;
    deps.iterations = 1;
    parental = wait(narvo::settings::ParentalControlProvider::create(deps));
  }
  // Both providers go before the base teardown, because they reach prefs_ and storage_ through
  // callbacks that capture this fixture.
  void TearDown() override {
    progress.reset();
    parental.reset();
    XtreamProviderTest::TearDown();
  }

  // Only "a" is active, so a wipe that handled just the active account would leave the data of "b"
  // and "c" behind.
  void startWithThreeAccounts() {
    start({narvo::catalogue::test::account("a", "http://127.0.0.1:9", "u1", "p1"),
           narvo::catalogue::test::account("b", "http://127.0.0.1:9", "u2", "p2"),
           narvo::catalogue::test::account("c", "http://127.0.0.1:9", "u3", "p3")});
    provider->setActiveAccount("a");
  }

  // The catalogue, session cache and preferences are passed as raw pointers, so they must outlive
  // the wipe task. The guide is left unset; a test that needs it fills in `guia` itself.
  DadosLocais dados(narvo::catalogue_data::ContentDatabase* catalogo) {
    DadosLocais d;
    d.controleParental = parental;
    d.progresso = progress;
    d.contas = provider;
    d.catalogo = catalogo;
    d.sessao = progressCache.get();
    d.preferencias = prefs_.get();
    return d;
  }

  // Declared before `store`, which is constructed from it, so that it is destroyed after it.
  std::unique_ptr<narvo::library::ContentProgressCache> progressCache;
  std::shared_ptr<OrderedProgressStore> store;
  std::shared_ptr<narvo::library::ContentProgressProvider> progress;
  std::shared_ptr<narvo::settings::ParentalControlProvider> parental;
};

TEST_F(LocalDataWipeTest, ThreeAccountsLeaveNothingBehind) {
  startWithThreeAccounts();
  const fs::path dbFile = home_.dataHome() / "narvo_content.db";
  narvo::catalogue_data::ContentDatabase catalogo({.file = dbFile, .clock = &clock});
  wait(catalogo.init());
  insertRows(dbFile, 50);
  ASSERT_EQ(rowsIn(dbFile), 50);
  // The keys are spread over the three accounts, with two that belong to no single account, so
  // both per-account and shared cleanup are exercised.
  for (const char* key : {"favorites_a", "watched_b", "favorite_channels_c", "recently_watched_a",
                          "xtream.account_tombstones", narvo::browse::kChaveDasBuscasRecentes})
    prefs_->setString(key, "x");
  wait(progressCache->rememberLastAccount("a"));
  ASSERT_TRUE(prefs_->containsKey("session_last_account_id"));
  ASSERT_TRUE(wait(parental->createPin("1234")));
  LogCapture::instance().clear();

  // The previous user's guide, and a file beside it that is not the guide's.
  narvo::sources::NetworkTypeMonitor network;
  narvo::sources::EpgService guia({.clock = &clock, .network = &network, .cacheFolder = home_.cacheHome() / "guia"});
  const fs::path guideFile = guia.guideCacheFileFor("http://127.0.0.1:9/xmltv.php?username=u1&password=p1");
  fs::create_directories(guideFile.parent_path());
  for (const fs::path& file : {guideFile, guideFile.parent_path() / "epg_cache_notes.txt"})
    narvo::test::writeFile(file, std::string(1 << 20, 'g'));
  const fs::path wal = dbFile.string() + "-wal";
  // The log must hold data before the wipe, or the zero size expected afterwards would prove
  // nothing.
  ASSERT_GT(fs::file_size(wal), 0u);
  DadosLocais d = dados(&catalogo);
  d.guia = &guia;

  wait(LimpezaDosDadosLocais::passos(d));

  EXPECT_FALSE(fs::exists(guideFile));
  EXPECT_TRUE(fs::exists(guideFile.parent_path() / "epg_cache_notes.txt"));
  EXPECT_EQ(fs::file_size(wal), 0u) << "the write-ahead log is truncated once the rows are gone";
  EXPECT_FALSE(wait(storage_->read(narvo::catalogue::kAccountsKey, {})));
  EXPECT_TRUE(provider->accounts().empty());
  for (const std::string& key : prefs_->keys()) {
    // rfind(gone, 0) returns 0 only when the key starts with the prefix: "favorites_a" would fail
    // against "favorites_", while a key that merely contains it further on passes.
    for (const char* gone : {"favorites_", "watched_", "favorite_channels_", "recently_watched_", "xtream_accounts",
                             "xtream_active_account", "xtream.account_", "session_last_", "tv_search_recent_v1"})
      EXPECT_NE(key.rfind(gone, 0), 0u) << key;
  }
  EXPECT_EQ(rowsIn(dbFile), 0);
  EXPECT_EQ(store->cleared, (std::vector<std::string>{"a", "b", "c"})) << "one deletion per account, in order";
  EXPECT_FALSE(parental->hasPin()) << "the in-memory parental state is reset on every wipe";
  // The wipe task completes even when a step fails, so the absence of failure messages has to be
  // checked separately.
  for (const auto& r : LogCapture::instance().records())
    EXPECT_EQ(r.message().rfind("Falha ao apagar ", 0), std::string::npos) << r.message();
  wait(parental->reload());
  EXPECT_TRUE(parental->hasPin()) << "a sign-out keeps the stored PIN";
  wait(prefs_->flush());
}

TEST_F(LocalDataWipeTest, AFailingStepIsLoggedAndTheNextOnesRun) {
  start({});
  // init() is deliberately not called, which makes the catalogue step the one that fails.
  narvo::catalogue_data::ContentDatabase nuncaAberto({.file = home_.dataHome() / "never.db", .clock = &clock});
  prefs_->setString(narvo::browse::kChaveDasBuscasRecentes, "x");
  ASSERT_TRUE(wait(parental->createPin("1234")));
  LogCapture::instance().clear();

  wait(LimpezaDosDadosLocais::passos(dados(&nuncaAberto), /*incluirControleParental=*/true));

  int failures = 0;
  for (const auto& r : LogCapture::instance().records()) {
    // Other log records are skipped; the count below then requires exactly one failed step.
    if (r.message().rfind("Falha ao apagar ", 0) != 0) continue;
    ++failures;
    EXPECT_EQ(r.message(), "Falha ao apagar o catálogo");
    EXPECT_EQ(r.context(), "LimpezaDosDadosLocais");
  }
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(store->cleared.empty()) << "no account: no per-account step";
  EXPECT_FALSE(prefs_->containsKey(narvo::browse::kChaveDasBuscasRecentes)) << "later steps still ran";
  wait(parental->reload());
  EXPECT_FALSE(parental->hasPin()) << "a change of user removes the stored PIN too";
  wait(prefs_->flush());
}

TEST_F(LocalDataWipeTest, RecentSearchesWithoutAStoreFailWithTheirCode) {
  start({});
  auto ok = wait(narvo::bootstrap::clearRecentSearches(prefs_.get()));
  EXPECT_FALSE(ok.isFailure());
  auto failed = wait(narvo::bootstrap::clearRecentSearches(nullptr));
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), "BUSCAS_RECENTES_NAO_LIMPAS");
  EXPECT_EQ(failed.error().message().rfind("Falha ao limpar as buscas recentes: ", 0), 0u);
  EXPECT_FALSE(failed.error().isRetryable());
}

// The loop's longest pause between two turns while the task runs (the loop wakes every 10 ms).
std::chrono::microseconds longestTurn(const Task<void>& task, std::chrono::milliseconds atLeast) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto last = start;
  Clock::duration longest{};
  // The predicate runs on each turn of the loop, so the gap between two calls is the length of a
  // turn, including its normal sleep. A callback that blocks the loop shows up as one long gap.
  narvo::test::runMainLoopUntil(
      [&] {
        auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        // `atLeast` keeps sampling after the task is ready. With the completed task used for the
        // baseline, the 300 ms alone decide when to stop.
        return task.isReady() && now - start >= atLeast;
      },
      std::chrono::seconds(120));
  return std::chrono::duration_cast<std::chrono::microseconds>(longest);
}

TEST_F(LocalDataWipeTest, WipingALargeCatalogueKeepsTheLoopTurning) {
  start({});
  const fs::path dbFile = home_.dataHome() / "large.db";
  narvo::catalogue_data::ContentDatabase catalogo({.file = dbFile, .clock = &clock});
  wait(catalogo.init());
  insertRows(dbFile, 250'000);
  auto idle = longestTurn(Task<void>::fromValue(), 300ms);  // the baseline of this run
  DadosLocais d;
  d.catalogo = &catalogo;
  Task<void> wipe = LimpezaDosDadosLocais::passos(d);
  auto during = longestTurn(wipe, 0ms);
  wait(wipe);
  EXPECT_EQ(rowsIn(dbFile), 0);
  std::printf("longest loop turn: idle %lld us, wiping 250000 rows %lld us\n", static_cast<long long>(idle.count()),
              static_cast<long long>(during.count()));
  // A generous bound: deleting the rows on the main loop would block it for far longer, and a
  // shared machine adds its own spikes to the 16 ms figure printed above.
  EXPECT_LT(during, std::chrono::milliseconds(100) + idle) << "the deletion runs off the main loop";
}

// A later wipe, and anything awaiting the chain, starts only after the running one ended.
TEST_F(LocalDataWipeTest, WipesRunOneAfterTheOtherOnOneChain) {
  start({});
  CleanupQueue fila;
  std::vector<std::string> order;
  narvo::core::Completer<void> primeira;
  fila.enqueue([&] {
    order.push_back("first starts");
    return primeira.task();
  });
  fila.enqueue([&] {
    order.push_back("second");
    return Task<void>::fromValue();
  });
  // Taken after both wipes are queued, so it may become ready only once the second has ended.
  Task<void> espera = fila.drained();
  // The predicate is never true, so the loop turns for the full 50 ms, giving the second wipe time
  // to start too early if the queue did not hold it back.
  narvo::test::runMainLoopUntil([] { return false; }, 50ms);
  EXPECT_EQ(order, (std::vector<std::string>{"first starts"}));
  EXPECT_FALSE(espera.isReady());
  primeira.complete();
  wait(espera);
  EXPECT_EQ(order, (std::vector<std::string>{"first starts", "second"}));
}

}  // namespace
