// XtreamProvider over narvo-fake-xtream (a separate process, so its bodies are not in this
// process's memory): three accounts with 100,000 movies, 20,000 series and 30,000 channels
// each, loaded one after the other.
//   - RSS growth per account against the size of its three raw list bodies (curl's count);
//   - the longest main-loop stall while the three lists arrive in chunks, and the same probe
//     over a second of doing nothing (the machine's own noise);
//   - from a persistent-cache hit to the first rows delivered, against
//     PersistentCacheService::load of the same list alone, alternated in the same run.
// Run build/bench/xtream_provider_bench [movies series channels].
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/core/async/main_thread.hpp"
#include "bench/bench_support.hpp"
#include "bench/provider_rig.hpp"
#include "tests/app/core/cache/persistent_cache_service_test_access.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {
using CacheAccess = narvo::core::test::PersistentCacheServiceTestAccess;

void spin(std::chrono::milliseconds span) {
  for (auto until = Clock::now() + span; Clock::now() < until;) g_main_context_iteration(nullptr, FALSE);
}

template <class Done>
void spinUntil(Done done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

// runUntilDone needs a default-constructible value; a Result is none.
core::Task<catalogue::RowsPtr> rowsOf(core::Task<catalogue::RowsResult> load) {
  catalogue::RowsResult result = co_await std::move(load);
  co_return result.isSuccess() ? result.valueOrThrow() : nullptr;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::size_t bodyBytes(const std::string& url) {
  return std::strtoull(bench::run({"curl", "-s", "-o", "/dev/null", "-w", "%{size_download}", url}).c_str(), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  std::string movies = argc > 1 ? argv[1] : "100000";
  std::string series = argc > 2 ? argv[2] : "20000";
  std::string channels = argc > 3 ? argv[3] : "30000";
  const std::vector<std::pair<std::string, std::string>> users = {{"user", "pass"}, {"u2", "p2"}, {"u3", "p3"}};

  std::vector<std::string> accounts;
  for (const auto& [user, password] : users) accounts.push_back(user + ":" + password);
  bench::FakeServerChild server(NARVO_FAKE_XTREAM, bench::fakeServerArgs(movies, series, channels, accounts, {"--vod-categories", "60"}));
  bench::ProviderRig rig("narvo-provider-bench");
  std::vector<catalogue::XtreamAccount> list;
  for (std::size_t i = 0; i < users.size(); ++i)
    list.push_back(catalogue::XtreamAccount({.id = "acc" + std::to_string(i), .url = server.baseUrl,
                                             .username = users[i].first, .password = users[i].second}));
  rig.createProvider(list);
  auto& provider = rig.provider;
  auto& cache = rig.cache;

  bench::TimerProbe idle;
  idle.start();
  spin(std::chrono::seconds(1));
  idle.stop();

  std::printf("account  raw bodies MB  RSS growth MB  ratio  load s  longest stall ms\n");
  double worstRatio = 0, worstStall = 0;
  for (std::size_t i = 0; i < users.size(); ++i) {
    const std::string id = "acc" + std::to_string(i);
    auto api = [&](const char* action) {
      return server.baseUrl + "/player_api.php?username=" + users[i].first + "&password=" + users[i].second +
             "&action=" + action;
    };
    std::size_t raw = bodyBytes(api("get_vod_streams")) + bodyBytes(api("get_series")) + bodyBytes(api("get_live_streams"));
    provider->setActiveAccount(id);
    spin(std::chrono::milliseconds(200));
    ::malloc_trim(0);
    long before = bench::currentRssKb();

    bench::TimerProbe probe;
    probe.start();
    auto start = Clock::now();
    auto m = provider->loadMovies();
    auto s = provider->loadSeries();
    auto l = provider->loadLiveChannels();
    if (!bench::runUntilDone(rowsOf(m)) || !bench::runUntilDone(rowsOf(s)) || !bench::runUntilDone(rowsOf(l))) {
      std::fprintf(stderr, "a load failed\n");
      return 3;
    }
    spinUntil([&] { return provider->inFlightCount() == 0; });
    auto loaded = Clock::now();
    probe.stop();
    // The whole lists are written 2 s after their last chunk.
    spin(std::chrono::milliseconds(2500));
    spinUntil([&] {
      return !CacheAccess::hasPendingWrite(cache, "movies_" + id) && !CacheAccess::hasPendingWrite(cache, "series_" + id) &&
             !CacheAccess::hasPendingWrite(cache, "live_" + id);
    });
    spin(std::chrono::milliseconds(200));
    long after = bench::currentRssKb();
    ::malloc_trim(0);  // what the allocator keeps for reuse, apart from the lists themselves
    long trimmed = bench::currentRssKb();
    const double lists = static_cast<double>(provider->movieItems()->memoryBytes() + provider->seriesItems()->memoryBytes() +
                                             provider->liveItems()->memoryBytes());
    std::printf("         (after malloc_trim: %.1f MB growth; the three lists hold %.1f MB)\n",
                static_cast<double>(trimmed - before) * 1024 / 1e6, lists / 1e6);
    double growth = static_cast<double>(after - before) * 1024;
    double ratio = growth / static_cast<double>(raw);
    worstRatio = std::max(worstRatio, ratio);
    worstStall = std::max(worstStall, ms(probe.longest));
    std::printf("%-7s  %13.1f  %13.1f  %5.2f  %6.2f  %16.2f   (%zu movies, %zu series, %zu channels)\n", id.c_str(),
                raw / 1e6, growth / 1e6, ratio, ms(loaded - start) / 1000, ms(probe.longest),
                provider->movieItems()->size(), provider->seriesItems()->size(), provider->liveItems()->size());
  }

  // Cache hit to first rows, against the cache's own load of the same list, alternated.
  std::vector<double> hitMs, loadMs;
  for (int run = 0; run < 7; ++run) {
    provider->resetCatalogueState();
    spin(std::chrono::milliseconds(50));
    auto t0 = Clock::now();
    catalogue::RowsPtr hit = bench::runUntilDone(rowsOf(provider->loadMovies()));
    hitMs.push_back(ms(Clock::now() - t0));
    if (!hit || hit->size() != std::stoul(movies)) {
      std::fprintf(stderr, "the cache hit gave no whole list\n");
      return 4;
    }
    hit.reset();
    provider->resetCatalogueState();
    spin(std::chrono::milliseconds(50));
    auto t1 = Clock::now();
    catalogue::RowsPtr alone = bench::runUntilDone(cache.load("movies_acc2"));
    loadMs.push_back(ms(Clock::now() - t1));
    if (!alone) return 5;
  }
  std::printf("idle stall ms %.2f\n", ms(idle.longest));
  std::printf("cache hit to first rows ms %.1f, PersistentCacheService::load alone ms %.1f, ratio %.2f\n",
              median(hitMs), median(loadMs), median(hitMs) / median(loadMs));
  std::printf("worst RSS ratio %.2f (limit 1.2), worst stall ms %.2f (limit 16)\n", worstRatio, worstStall);
  provider->dispose();
  spin(std::chrono::milliseconds(200));
  fs::remove_all(rig.folder);
  return 0;
}
