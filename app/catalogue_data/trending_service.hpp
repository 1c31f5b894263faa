#pragma once
// The backend's trending lists (TrendingApi, kept 24 h per type and language in the preferences)
// and their matches in the active account's catalogue (TrendingService). Main thread only; the work
// over the whole catalogue (the index, the top-rated fallback) runs on the CPU pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue_data/trending.hpp"
#include "app/catalogue_data/trending_api.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/catalogue_data/trending_rows.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue_data {

namespace test {
struct TrendingServiceTestAccess;
}

inline constexpr auto kTrendingListAge = std::chrono::hours(24);

// "trending_cache_<type>_<lang>_v2" and "trending_cache_time_<type>_<lang>_v2".
std::string trendingCacheKey(std::string_view type, std::string_view language);
std::string trendingCacheTimeKey(std::string_view type, std::string_view language);
// The first two letters of the locale name in lower case; "en" when it has fewer.
std::string trendingLanguageOf(std::string_view localeName);
// The locale the messages follow: LC_ALL, else LC_MESSAGES, else LANG; "" without one.
std::string systemLocaleName();

class TrendingService : public core::ChangeNotifier {
 public:
  using CatalogueSource = std::function<TrendingRowsPtr()>;

  static TrendingService& instance();
  explicit TrendingService(TrendingApi api = TrendingApi());

  // The matches of the account's catalogue (rows of the source, read once per run), real matches
  // first and filled up with best-rated rows below 5; cached per kind until a reset or a new
  // index. Never fails: an error gives an empty list.
  core::Task<std::vector<TrendingMatch>> trendingMovies(std::string accountId, CatalogueSource catalogue,
                                                        std::size_t limit = kTrendingDefaultLimit);
  core::Task<std::vector<TrendingMatch>> trendingSeries(std::string accountId, CatalogueSource catalogue,
                                                        std::size_t limit = kTrendingDefaultLimit);

  // A freshly built index of the account's list; drops the cached result of that kind.
  void setMovieIndex(TrendingIndexPtr index, std::string accountId);
  void setSeriesIndex(TrendingIndexPtr index, std::string accountId);
  // Builds the index of rows in the background and hands it to setMovieIndex ("movies") or
  // setSeriesIndex ("series"); other kinds and failures are ignored.
  void feedIndex(TrendingRowsPtr rows, std::string kind, std::string accountId);

  // Everything, the account included.
  void resetAll();
  // The cached result, index and pending run of one kind; its trending items stay.
  void resetMovies();
  void resetSeries();

  const std::optional<std::string>& accountId() const { return accountId_; }

 private:
  friend struct test::TrendingServiceTestAccess;

  struct KindState {
    std::optional<std::vector<TrendingMatch>> cached;
    TrendingIndexPtr index;
    std::optional<std::vector<TrendingItem>> items;
    std::optional<core::Task<void>> pending;
    std::uint64_t pendingRun = 0;
    std::uint64_t generation = 0;  // a reset starts a new one: older runs store nothing
    // The fed list's index being built: a request waits for it rather than building its own.
    std::optional<core::Task<void>> building;
    std::uint64_t buildingRun = 0;
  };
  void checkAccount(const std::string& accountId);
  void resetKind(KindState& kind, bool keepItems);
  void setIndex(KindState& kind, TrendingIndexPtr index, std::string accountId);
  core::Task<std::vector<TrendingMatch>> matches(KindState* kind, std::string type, double threshold,
                                                 std::string accountId, CatalogueSource catalogue, std::size_t limit);
  static core::Task<void> buildAndSet(TrendingService* self, core::LifetimeToken alive, TrendingRowsPtr rows,
                                      std::string kind, std::string accountId, std::uint64_t run,
                                      core::Completer<void> done);

  TrendingApi api_;
  std::optional<std::string> accountId_;
  KindState movies_;
  KindState series_;
  std::uint64_t nextRun_ = 0;
  core::LifetimeGuard alive_;
};

}  // namespace narvo::catalogue_data
