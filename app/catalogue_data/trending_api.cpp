/*
 * Fetches the trending list of one type, preferring the copy in the preferences and falling back
 * to the backend. The language of the locale and the type form the storage keys, so each pair has
 * its own copy and its own time. Stored and fresh entries go through the same reader, which means
 * a stored copy that no longer reads leads to a new request. Failures on the way end in an empty
 * list, not in an exception for the caller.
 */
#include "app/catalogue_data/trending_api.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "app/catalogue_data/trending_service.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::catalogue_data {

using core::Task;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// A single entry that fromJson rejects throws out of here, so the list is taken whole or not at
// all.
std::vector<TrendingItem> readTrendingItems(const EncodableList& list) {
  std::vector<TrendingItem> items;
  items.reserve(list.size());
  for (const EncodableValue& value : list) items.push_back(TrendingItem::fromJson(value));
  return items;
}

}  // namespace

TrendingApi::TrendingApi() : TrendingApi(Dependencies{}) {}

// Fills only the dependencies left empty, so one can be replaced while the others stay the app's
// own. The clock is a plain pointer that is not owned and must outlive this object.
TrendingApi::TrendingApi(Dependencies dependencies) : deps_(std::move(dependencies)) {
  if (!deps_.api) deps_.api = []() -> core::ApiClient& { return core::ApiClient::instance(); };
  if (!deps_.preferences) deps_.preferences = [] { return core::AppPreferences::instance(); };
  if (!deps_.clock) deps_.clock = &core::defaultClock();
  if (!deps_.localeName) deps_.localeName = systemLocaleName;
}

Task<std::vector<TrendingItem>> TrendingApi::fetchTrending(std::string type) {
  std::string language = "en";
  try {
    // A locale name of "pt_BR.UTF-8" gives "pt", and with type "movie" the key
    // "trending_cache_movie_pt_v2". If reading the locale throws, "en" stays.
    language = trendingLanguageOf(deps_.localeName());
  } catch (const std::exception&) {
  }
  const std::string cacheKey = trendingCacheKey(type, language);
  const std::string timeKey = trendingCacheTimeKey(type, language);
  // Stays null when the preferences cannot be opened; the copy is then neither read nor written,
  // but the request is still made.
  core::AppPreferences* prefs = nullptr;
  try {
    prefs = co_await deps_.preferences();
  } catch (const std::exception& error) {
    core::Logger::error("Falha ao abrir as preferências", "TrendingApi.fetchTrending", error);
  }
  // A stored list under 24 h old (a time in the future counts as fresh) saves the request.
  if (prefs) {
    try {
      const auto saved = prefs->getString(timeKey);
      const auto when = saved ? core::tryParseDateTime(*saved) : std::nullopt;
      const auto text = prefs->getString(cacheKey);
      // Both values must be there and the time must parse. The limit itself is out: a copy exactly
      // 24 h old is asked for again.
      if (when && text && deps_.clock->wallNow() - *when < kTrendingListAge) {
        EncodableValue stored = core::parseJsonValue(*text);
        if (stored.is<EncodableList>()) co_return readTrendingItems(stored.asList());
      }
    } catch (const std::exception&) {
      // an unreadable copy is asked for again
    }
  }
  try {
    std::string path = "/trending";
    std::vector<std::pair<std::string, std::string>> query{{"type", type}};
    core::HttpReply reply = co_await deps_.api().http().get(std::move(path), std::move(query));
    if (reply.statusCode != 200 || !reply.data.is<EncodableMap>()) co_return std::vector<TrendingItem>{};
    const EncodableValue* items = reply.data.find("items");
    EncodableList list;
    // A missing or null "items" counts as an empty list, while a value of another type ends the
    // call.
    if (items && !items->isNull()) {
      if (!items->is<EncodableList>()) co_return std::vector<TrendingItem>{};
      list = items->asList();
    }
    std::vector<TrendingItem> out = readTrendingItems(list);
    // The entries were read before this point, so a reply that cannot be read never replaces the
    // stored copy.
    if (!out.empty() && prefs) {
      prefs->setString(cacheKey, core::encodeJson(EncodableValue(std::move(list))));
      // Written after the list: if storing the list throws, the old time stays and does not make
      // an old copy look fresh.
      prefs->setString(timeKey, core::localIsoTimestamp(deps_.clock->wallNow()));
    }
    co_return out;
  } catch (const std::exception& error) {
    // The error alone: a request's headers carry the session token.
    core::Logger::error("Falha ao buscar títulos em alta", "TrendingApi.fetchTrending", error);
  }
  co_return std::vector<TrendingItem>{};
}

}  // namespace narvo::catalogue_data
