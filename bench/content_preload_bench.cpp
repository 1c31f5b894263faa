// The preloader's cache restore of three lists of 250,000 generated rows each (movies, series,
// channels, all fresh in the persistent cache) against PersistentCacheService::load of the same
// three lists alone, in the same run; the longest main-loop stall of both.
// Run build/bench/content_preload_bench [rows].
#include <glib.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <filesystem>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/when_all.hpp"
#include "bench/bench_support.hpp"
#include "bench/provider_rig.hpp"
#include "tests/support/fake_xtream_server.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;
using core::Task;

namespace {

// Starts the three cache loads together and waits for all of them. The result is true only if each
// list was found and has rows, so a cache miss shows up as ok 0 beside its meaningless time.
core::Task<bool> loadThree(core::PersistentCacheService* cache) {
  auto [m, s, l] = co_await core::whenAll(cache->load("movies_acc"), cache->load("series_acc"), cache->load("live_acc"));
  co_return m && s && l && !m->empty() && !s->empty() && !l->empty();
}

// Sends the same three lists through the provider. The lists themselves are not checked; the true
// only gives the waiting caller a value.
core::Task<bool> loadThroughProvider(catalogue::XtreamProvider* provider) {
  co_await core::whenAll(provider->loadMovies(), provider->loadSeries(), provider->loadLiveChannels());
  co_return true;
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  const std::size_t rowsWanted = argc > 1 ? std::stoul(argv[1]) : 250'000;
  bench::ProviderRig rig("narvo-preload-bench");
  auto& cache = rig.cache;
  auto& capacity = rig.capacity;
  {
    // Server, bodies and decoded rows are local to this block, so they are gone before the heap is
    // trimmed and the rounds begin.
    test::FakeXtreamServer::Options o;
    o.vodRows = o.seriesRows = o.liveRows = rowsWanted;
    test::FakeXtreamServer server(o);
    const char* actions[][2] = {{"get_vod_streams", "movies_acc"}, {"get_series", "series_acc"}, {"get_live_streams", "live_acc"}};
    // Each save is awaited before the next list is decoded, so only one list is generated at a
    // time. The "_acc" in the keys goes with the account id "acc" made active below.
    for (auto& [action, key] : actions) {
      catalogue::RowsPtr rows = catalogue::decodeCatalogPayload(server.actionBody(action), "lista").rows;
      bench::runUntilDone(cache.save(key, rows));
    }
  }
  ::malloc_trim(0);
  // An address nobody answers: every list comes from the cache.
  rig.createProvider({catalogue::XtreamAccount({.id = "acc", .url = "http://127.0.0.1:9", .username = "u", .password = "p"})});
  auto& provider = rig.provider;
  provider->setActiveAccount("acc");

  catalogue_data::ContentDatabase database(catalogue_data::ContentDatabaseOptions{.file = rig.folder / "bancos" / catalogue_data::kContentDatabaseFile});
  catalogue_data::ContentPreloaderOptions preloadOptions;
  // The options hold plain pointers to database, cache and capacity. All three are declared before
  // the preloader and therefore outlive it.
  preloadOptions.database = &database;
  preloadOptions.persistentCache = &cache;
  preloadOptions.capacity = &capacity;
  // Returns a null pointer on purpose: this run has no image cache.
  preloadOptions.imageCache = [] { return std::shared_ptr<ui_kit::ImageCacheManager>(); };
  catalogue_data::ContentPreloader preloader(std::move(preloadOptions));

  std::printf("rows per list: %zu\n", rowsWanted);
  std::vector<double> loads, returns, alls, providers;
  for (int round = 0; round < 5; ++round) {
    bench::TimerProbe probe;
    probe.start();
    auto start = Clock::now();
    bool ok = bench::runUntilDone(loadThree(&cache));
    double loadMs = ms(Clock::now() - start);
    probe.stop();
    ::malloc_trim(0);

    // Empties the lists held in memory, so the restore has to read the persistent cache, as the
    // load before it did.
    provider->clearMemoryCaches();
    bench::TimerProbe restoreProbe;
    restoreProbe.start();
    start = Clock::now();
    bool restored = bench::runUntilDone(preloader.restoreFromCache(provider, nullptr));
    // Taken when the call returns, at which point the channels may still be loading. The loop
    // below keeps the main context turning until they are in and no request is in flight.
    double returnedMs = ms(Clock::now() - start);
    while (provider->liveItems()->empty() || provider->inFlightCount() > 0) g_main_context_iteration(nullptr, TRUE);
    // Counts from the same start as returnedMs, so it includes that time and is not an addition to
    // it.
    double restoreMs = ms(Clock::now() - start);
    restoreProbe.stop();
    // Cleared again, or the next measurement would find the lists the restore has just put in
    // memory.
    provider->clearMemoryCaches();
    ::malloc_trim(0);
    // The provider's own three cache loads at once, without the preloader's order.
    start = Clock::now();
    bench::runUntilDone(loadThroughProvider(provider.get()));
    double providerMs = ms(Clock::now() - start);
    std::printf("load of the three lists alone: %.0f ms (ok %d, stall %.1f ms)\n"
                "  restoreFromCache returned (series and movies in, channels started): %.0f ms (%.2fx)\n"
                "  restoreFromCache until the channels are in too: %.0f ms (%.2fx; restored %d, stall %.1f ms)\n"
                "  the provider's three loads at once: %.0f ms (%.2fx)\n",
                loadMs, ok, ms(probe.longest), returnedMs, returnedMs / loadMs, restoreMs, restoreMs / loadMs, restored,
                ms(restoreProbe.longest), providerMs, providerMs / loadMs);
    loads.push_back(loadMs);
    returns.push_back(returnedMs);
    alls.push_back(restoreMs);
    providers.push_back(providerMs);
    provider->clearMemoryCaches();
    ::malloc_trim(0);
  }
  // Sorts a copy and returns the middle value, the third smallest of the five rounds, so one slow
  // round does not move the result.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // The ratios divide one median by another; they are not the medians of the ratios printed per
  // round.
  std::printf("medians of 5: load alone %.0f ms; restoreFromCache returned %.0f ms (%.2fx); with the channels in %.0f ms "
              "(%.2fx); the provider's three loads at once %.0f ms (%.2fx)\n",
              median(loads), median(returns), median(returns) / median(loads), median(alls), median(alls) / median(loads),
              median(providers), median(providers) / median(loads));
  // Removed by hand because _Exit below runs no destructors, so no owner would get to clean up the
  // folder.
  fs::remove_all(rig.folder);
  // _Exit does not flush stdio buffers; without this call, output sent to a pipe or file could be
  // lost.
  std::fflush(stdout);
  std::_Exit(0);  // the provider's background timers need no orderly end here
}
