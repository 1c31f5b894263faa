// Watch progress over a preferences file of 20,000 progress keys in 5 accounts beside 2,000
// other preferences:
//   - the key lookup of one account: the prefix range against the scan of all keys it
//     replaces, alternated in the same run;
//   - wall time of getAllProgress, of the provider's initialize and of cleanupOldEntries, each
//     with the longest main-loop stall while it runs (a 1 ms timer's lateness), and the same
//     probe over a span of doing nothing;
//   - a player reporting every second for ten minutes on three contents (fake time): record
//     writes and whole-file saves; what a save costs the main loop with 22,000 entries;
//   - the provider's memory after 1,000 distinct contents.
// Run build/bench/progress_bench [keys].
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/core/async/fake_clock.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/content_progress_store.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/library/content_progress_provider_test_access.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;
using ProgressAccess = library::test::ContentProgressProviderTestAccess;

namespace {

constexpr int kAccounts = 5;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void spin(std::chrono::milliseconds span) {
  for (auto until = Clock::now() + span; Clock::now() < until;) g_main_context_iteration(nullptr, FALSE);
}

// Counts the record writes that reach the store.
class CountingStore : public library::ContentProgressStore {
 public:
  using ContentProgressStore::ContentProgressStore;
  int saves = 0;
  core::Task<bool> saveProgress(library::ContentProgressModel record) override {
    ++saves;
    return ContentProgressStore::saveProgress(std::move(record));
  }
};

template <class Fn>
std::pair<double, double> timedWithStall(Fn fn) {
  bench::TimerProbe probe;
  probe.start();
  const auto start = Clock::now();
  fn();
  const double wall = ms(Clock::now() - start);
  probe.stop();
  return {wall, ms(probe.longest)};
}

// Changes with every save (a new file renamed over the old one).
std::pair<ino_t, std::int64_t> versionOf(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  const int keys = argc > 1 ? std::atoi(argv[1]) : 20000;
  fs::path folder = fs::temp_directory_path() / ("narvo-progress-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto prefs = bench::runUntilDone(core::AppPreferences::open(folder / "preferences.json"));
  core::AppPreferences* raw = prefs.get();
  auto open = [raw] { return core::Task<core::AppPreferences*>::fromValue(raw); };
  library::ContentProgressCache cache(open, &core::systemClock());

  // The store: progress records of five accounts ("acc0".."acc4") and other preferences.
  const auto now = std::chrono::system_clock::now();
  for (int i = 0; i < keys; ++i) {
    library::ContentProgressModel r;
    r.userId = "acc" + std::to_string(i % kAccounts);
    r.contentId = std::to_string(100000 + i);
    r.contentType = i % 7 == 0 ? library::ContentType::channel : (i % 3 ? library::ContentType::movie : library::ContentType::episode);
    r.positionSeconds = 120 + i % 2000;
    r.durationSeconds = r.contentType == library::ContentType::channel ? 0 : 5400;
    r.lastUpdated = now - std::chrono::minutes(i);
    r.contentTitle = "Título do conteúdo número " + std::to_string(i);
    r.contentThumbnail = "http://img.example.org/posters/" + std::to_string(i) + ".jpg";
    if (r.contentType == library::ContentType::episode) {
      r.seriesId = std::to_string(i % 300);
      r.seriesTitle = "Série " + std::to_string(i % 300);
      r.seasonNumber = 1 + i % 5;
      r.episodeNumber = 1 + i % 20;
    }
    prefs->setString(library::progressKey(r.userId, r.contentId), r.toJson());
  }
  for (int i = 0; i < 2000; ++i) prefs->setString("other.setting_" + std::to_string(i), "value " + std::to_string(i));
  bench::runUntilDone(prefs->flush());
  std::printf("store: %d progress keys over %d accounts, 2000 other keys\n", keys, kAccounts);

  // 1. Key lookup of one account: the prefix range against the scan of every key.
  std::vector<double> range, scan;
  std::size_t found = 0;
  for (int round = 0; round < 21; ++round) {
    auto t0 = Clock::now();
    auto a = prefs->keySuffixes("progress_acc2_");
    auto t1 = Clock::now();
    std::vector<std::string> b;
    for (auto& k : prefs->keys())
      if (k.starts_with("progress_acc2_")) b.push_back(std::move(k));
    auto t2 = Clock::now();
    range.push_back(ms(t1 - t0));
    scan.push_back(ms(t2 - t1));
    found = a.size() == b.size() ? a.size() : 0;
  }
  std::printf("key lookup of one account (%zu keys), median of 21: prefix range %.3f ms, scan of all keys %.3f ms"
              " (%.1fx)\n",
              found, median(range), median(scan), median(scan) / median(range));

  // 2. Wall time and the longest stall of the three long operations.
  auto idle = timedWithStall([] { spin(std::chrono::milliseconds(300)); });
  std::printf("idle 300 ms: longest stall %.2f ms\n", idle.second);
  std::size_t listed = 0;
  auto all = timedWithStall([&] { listed = bench::runUntilDone(cache.getAllProgress("acc2")).size(); });
  std::printf("getAllProgress (%zu records): %.1f ms, longest stall %.2f ms\n", listed, all.first, all.second);

  auto store = std::make_shared<CountingStore>(cache);
  auto provider = library::ContentProgressProvider::create(store, &core::systemClock());
  auto init = timedWithStall([&] { bench::runUntilDone(provider->initialize("acc3")); });
  std::printf("initialize (%zu in the row, %zu channels): %.1f ms, longest stall %.2f ms\n",
              provider->continueWatching().size(), provider->recentChannels().size(), init.first, init.second);
  {
    auto t0 = Clock::now();
    prefs->setInt("bench.probe", 1);
    auto t1 = Clock::now();
    auto every = prefs->keySuffixes("progress_", std::nullopt, 200);
    auto t2 = Clock::now();
    std::printf("a change (its save's snapshot): %.2f ms; a page of %zu progress keys: %.2f ms\n", ms(t1 - t0), every.size(),
                ms(t2 - t1));
    bench::runUntilDone(prefs->flush());
  }
  auto cleanup = timedWithStall([&] { bench::runUntilDone(cache.cleanupOldEntries()); });
  std::printf("cleanupOldEntries (%d keys read): %.1f ms, longest stall %.2f ms\n", keys, cleanup.first, cleanup.second);

  // 3. The main-loop copy each save takes of the whole store.
  core::PreferencesStore copy;
  for (const auto& k : prefs->keys()) copy.setString(k, prefs->getString(k).value_or(""));
  std::vector<double> snapshots, copies;
  for (int i = 0; i < 21; ++i) {
    auto t0 = Clock::now();
    auto snap = copy.snapshot();
    auto t1 = Clock::now();
    copy.setString("bench.change", std::to_string(i));  // a change while the save reads: the copy
    copies.push_back(ms(Clock::now() - t1));
    snapshots.push_back(ms(t1 - t0));
    copy.releaseSnapshot(copy.snapshot().entries.get());
  }
  std::printf("save snapshot of %zu entries on the main loop, median of 21: %.3f ms; a change made while a save"
              " reads them copies them: %.2f ms\n",
              copy.size(), median(snapshots), median(copies));

  // 4. A player reporting every second for ten minutes on three contents, on fake time; the
  // players flush when they close.
  core::FakeClock fake;
  library::ContentProgressCache playerCache(open, &fake);
  auto playerStore = std::make_shared<CountingStore>(playerCache);
  auto player = library::ContentProgressProvider::create(playerStore, &fake);
  bench::runUntilDone(player->initialize("acc1"));
  bench::runUntilDone(prefs->flush());
  int fileSaves = 0;
  auto inode = versionOf(prefs->file());
  int reports = 0;
  for (int second = 0; second < 600; ++second) {
    for (int content = 0; content < 3; ++content) {
      library::ProgressUpdate update;
      update.contentId = "movie_" + std::to_string(900 + content);
      update.positionSeconds = 60 + second;
      update.durationSeconds = 5400;
      bench::runUntilDone(player->updateProgress(update));
      ++reports;
    }
    fake.advance(std::chrono::seconds(1));
    bench::runUntilDone(prefs->flush());
    if (auto now = versionOf(prefs->file()); now != inode) {
      ++fileSaves;
      inode = now;
    }
  }
  bench::runUntilDone(player->flushAllPending());
  bench::runUntilDone(prefs->flush());
  if (versionOf(prefs->file()) != inode) ++fileSaves;
  std::printf("player, 600 s x 3 contents: %d reports, %d record writes (without debounce: %d), %d whole-file saves\n",
              reports, playerStore->saves, reports, fileSaves);

  // 5. Memory after 1,000 distinct contents.
  for (int i = 0; i < 1000; ++i) {
    library::ProgressUpdate update;
    update.contentId = "c" + std::to_string(i);
    update.contentType = library::ContentType::channel;
    bench::runUntilDone(player->updateProgress(update));
  }
  std::printf("provider memory after 1000 contents: %zu records (store holds %d keys)\n", ProgressAccess::recordsInMemory(*player), keys);
  fake.advance(std::chrono::minutes(1));
  bench::runUntilDone(prefs->flush());
  fs::remove_all(folder);
  return 0;
}
