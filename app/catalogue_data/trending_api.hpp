#pragma once
// The backend's trending lists, kept 24 h per type and language in the preferences. Main thread
// only.
#include <functional>
#include <string>
#include <vector>

#include "app/catalogue_data/trending_item.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue_data {

class TrendingApi {
 public:
  struct Dependencies {
    std::function<core::ApiClient&()> api;                               // ApiClient::instance()
    std::function<core::Task<core::AppPreferences*>()> preferences;      // AppPreferences::instance()
    core::Clock* clock = nullptr;                                        // defaultClock()
    std::function<std::string()> localeName;                             // systemLocaleName()
  };
  TrendingApi();
  explicit TrendingApi(Dependencies dependencies);

  // type "movie" or "tv": the stored list while under 24 h old, else GET "/trending"; empty on
  // any failure. Only a non-empty reply is stored.
  core::Task<std::vector<TrendingItem>> fetchTrending(std::string type);

 private:
  Dependencies deps_;
};

}  // namespace narvo::catalogue_data
