#pragma once
// ContentPreloader: makes the active source's catalogue ready before the main sections open.
// The loading screen drives it: restoreFromCache refills the catalogue from the persistent
// cache when that is fresh, else preloadAll loads series, movies and channels through the
// provider, mirrors each list into ContentDatabase and publishes a PreloadProgress per step.
// Once the lists are in, the artwork warm-up fetches the first pictures into the image cache.
//
// Threads: main loop only. The preloader lives for the whole run (instance()); work a run
// started and did not await (mirror writes, the channel follow-up, the warm-up) may outlive
// the run and checks the run's token. An instance made by hand must outlive its tasks.
// Time: every limit and wait runs on the injected clock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/category_grouping.hpp"
#include "app/catalogue/category_groups.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/preload_cancel_token.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/catalogue_data/preloader_trending.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer_handle.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/l10n/app_localizations.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {
class AppPreferences;
class PersistentCacheService;
}  // namespace narvo::core
namespace narvo::ui_kit {
class ImageCacheManager;
}

namespace narvo::catalogue_data {

// The holder the loading screen listens to: every publication notifies, equal or not.
class PreloadProgressNotifier : public core::ChangeNotifier {
 public:
  const PreloadProgress& value() const { return value_; }
  void publish(PreloadProgress progress) {
    value_ = std::move(progress);
    notifyListeners();
  }

 private:
  PreloadProgress value_;
};

namespace test {
struct ContentPreloaderTestAccess;
}

class ContentDatabase;

inline constexpr std::chrono::seconds kPreloadListLimit{180};
inline constexpr std::chrono::seconds kPreloadChannelWait{2};
inline constexpr std::chrono::seconds kChannelRetryWait{3};
inline constexpr std::chrono::seconds kTrendingWarmUpDelay{3};
inline constexpr std::size_t kArtworkRowsPerKind = 4;
inline constexpr double kArtworkWidth = 145;
inline constexpr double kTrendingPosterWidth = 180;
inline constexpr std::size_t kCarouselMatchLimit = 10;
inline constexpr std::size_t kCarouselFallbackRows = 60;
inline constexpr const char* kCarouselKeyPrefix = "tv_featured_carousel_v5_";
inline constexpr const char* kCarouselTimeKeyPrefix = "tv_featured_carousel_time_v5_";

// "Timeout de 3 min ao carregar <what> no preload", code "PRELOAD_TIMEOUT", retryable.
core::ApiError preloadTimeoutError(const std::string& what);

// The titles of a featured-carousel source on a capacity profile: 3, 4, else 6.
std::size_t featuredTitleCount(core::DeviceCapacityProfile profile);

struct ContentPreloaderOptions {
  core::Clock* clock = nullptr;                             // defaultClock() when null
  ContentDatabase* database = nullptr;                      // ContentDatabase::instance() when null
  core::PersistentCacheService* persistentCache = nullptr;  // instance() when null
  core::DeviceCapacityService* capacity = nullptr;          // instance() when null
  // The image cache of the warm-up (null: no warm-up); ImageCacheManager::instance() when empty.
  std::function<std::shared_ptr<ui_kit::ImageCacheManager>()> imageCache;
  // The preferences of the carousel source; AppPreferences::instance() when empty.
  std::function<core::Task<core::AppPreferences*>()> openPreferences;
  PreloaderTrending trending;  // of(TrendingService::instance()) when empty
};

class ContentPreloader {
 public:
  using ProviderPtr = std::shared_ptr<catalogue::XtreamProvider>;

  static ContentPreloader& instance();
  explicit ContentPreloader(ContentPreloaderOptions options = {});
  ContentPreloader(const ContentPreloader&) = delete;
  ContentPreloader& operator=(const ContentPreloader&) = delete;

  PreloadProgressNotifier& progress() { return progress_; }
  PreloaderTrending& trending() { return options_.trending; }

  // The whole start-up load of the active account; never fails. Returns at once without an
  // active account, and early (publishing nothing more) once its run is cancelled.
  core::Task<void> preloadAll(ProviderPtr provider, l10n::AppLocalizationsPtr messages);
  // True when the fresh cache refilled the provider with series or movies.
  core::Task<bool> restoreFromCache(ProviderPtr provider, l10n::AppLocalizationsPtr messages);
  // Series and movies through the provider's ordinary loads; never fails; publishes no done step.
  core::Task<void> loadFromCache(ProviderPtr provider, l10n::AppLocalizationsPtr messages);
  // True when "movies_<id>" or else "series_<id>" is fresh (24 h); the active account by default.
  core::Task<bool> temCatalogoEmCache(ProviderPtr provider, std::optional<std::string> accountId = std::nullopt);

  // Cancels the running preload, drops the grouped lists, publishes step 0 with an empty text.
  void reset();
  void cancelRunning();
  bool isRunning() const { return current_ != nullptr; }

  // The full refresh drops the grouped lists (tv devices only ever fill them).
  void dropGroupedLists();
  const std::optional<catalogue::CategoryGroups>& groupedSeries() const { return groupedSeries_; }

  // Mirrors one list unless it is empty or the run was cancelled; failures are logged.
  core::Task<void> _dualWriteSqlite(std::string accountId, catalogue::RowsPtr rows, std::string kind,
                                    std::shared_ptr<PreloadCancelToken> token);

  // The first pictures of the catalogue into the image cache (and, on a tv, the carousel
  // sources first). Never fails.
  core::Task<void> warmArtwork(std::optional<catalogue::CategoryGroups> movies,
                               std::optional<catalogue::CategoryGroups> series, std::string accountId,
                               std::shared_ptr<PreloadCancelToken> token, ProviderPtr provider);
  // The featured-carousel source of one kind (tv), recomputed at most once per 24 h.
  core::Task<void> topCarouselSource(std::string accountId, std::string kind, catalogue::CategoryGroups groups,
                                     bool isMovie);
  // On a tv with an active account: the trending posters and backdrops 3 s later.
  void scheduleTrendingWarmUp(ProviderPtr provider);

 private:
  friend struct test::ContentPreloaderTestAccess;

  core::Task<void> runSteps(ProviderPtr provider, l10n::AppLocalizationsPtr messages,
                            std::shared_ptr<PreloadCancelToken> token);
  core::Task<void> channelFollowUp(ProviderPtr provider, core::Task<catalogue::RowsResult> live,
                                   std::shared_ptr<PreloadCancelToken> token);
  core::Task<void> announceCacheList(core::Task<catalogue::RowsResult> load, std::shared_ptr<int> finished,
                                     l10n::AppLocalizationsPtr messages);
  core::Task<void> loadFromCacheSteps(ProviderPtr provider, l10n::AppLocalizationsPtr messages);
  core::Task<void> trendingWarmUp(ProviderPtr provider, std::string accountId);
  // Two downloads at a time; addresses in `seen` are skipped, new ones are added.
  core::Task<void> prefetch(std::vector<std::string> urls, std::shared_ptr<std::vector<std::string>> seen);
  core::Task<void> prefetchOne(std::string url);
  void publish(int step, std::string text, bool done = false);

  core::Clock& clock() const;
  ContentDatabase& database() const;
  core::PersistentCacheService& cache() const;
  core::DeviceCapacityProfile profile() const;
  std::shared_ptr<ui_kit::ImageCacheManager> imageCache() const;

  ContentPreloaderOptions options_;
  PreloadProgressNotifier progress_;
  std::shared_ptr<PreloadCancelToken> current_;
  std::optional<catalogue::CategoryGroups> groupedMovies_;
  std::optional<catalogue::CategoryGroups> groupedSeries_;
  std::vector<core::TimerHandle> warmUps_;
};

}  // namespace narvo::catalogue_data
