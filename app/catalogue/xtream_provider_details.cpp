// Series and movie details of XtreamProvider: get_series_info and get_vod_info for server
// accounts (cached per account and item in the persistent cache), the playlist index for link
// accounts (never cached).
#include <cmath>
#include <set>

#include "app/catalogue/http_status_error.hpp"
#include "app/catalogue/player_api_urls.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::catalogue {

using core::Failure;
using core::Success;
using core::Task;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using namespace std::chrono_literals;

namespace {

constexpr auto kSeriesInfoLimit = 45s;
constexpr auto kVodInfoLimit = 30s;
// Each attempt gets the full time limit anew, with a pause of 300 ms after the first and 500 ms
// after the second.
constexpr int kSeriesInfoAttempts = 3;

EncodableValue decodeJsonText(std::string text) { return core::parseJsonValue(text); }

// Large replies are decoded on a worker.
Task<EncodableValue> decodeDetailJson(std::string text) {
  // A text of exactly the threshold size is still parsed in place; a larger one is moved to the
  // worker, which then owns it.
  if (text.size() <= kBackgroundJsonChars) co_return core::parseJsonValue(text);
  EncodableValue value = co_await core::runInBackground(decodeJsonText, std::move(text));
  co_return value;
}

// A series reply: the value, and the keys of its "episodes" object in the reply's order.
struct DecodedSeries {
  EncodableValue value;
  // Kept beside the value because the decoded map does not preserve the order in which the reply
  // listed its seasons.
  std::vector<std::string> episodeKeys;
};
DecodedSeries decodeSeriesText(std::string text) {
  DecodedSeries decoded{core::parseJsonValue(text), {}};
  // The key order needs a second pass over the text, done here so that it runs on the worker
  // together with the parse. A list of episodes carries its order itself and needs no keys.
  if (decoded.value.is<EncodableMap>()) decoded.episodeKeys = core::jsonMemberKeys(text, "episodes");
  return decoded;
}
Task<DecodedSeries> decodeSeriesJson(std::string text) {
  if (text.size() <= kBackgroundJsonChars) co_return decodeSeriesText(std::move(text));
  DecodedSeries decoded = co_await core::runInBackground(decodeSeriesText, std::move(text));
  co_return decoded;
}

// Gives the key under which an episode is grouped. A missing or null season, or one that is a list
// or map, becomes "1"; the integer 2 gives "2", the double 2.0 gives "2.0" and the text "02" stays
// "02", so these three form separate seasons.
std::string seasonText(const EncodableMap& episode) {
  auto it = episode.find("season");
  if (it == episode.end() || it->second.isNull()) return "1";
  const EncodableValue& season = it->second;
  if (season.is<std::string>()) return season.asString();
  if (season.is<std::int64_t>()) return std::to_string(season.asInt());
  if (season.is<bool>()) return season.asBool() ? "true" : "false";
  if (season.is<double>()) {
    double d = season.asDouble();
    if (std::isfinite(d) && d == std::floor(d)) return std::to_string(static_cast<std::int64_t>(d)) + ".0";
    return std::to_string(d);
  }
  return "1";
}

// The stored season order of a cached copy, as the key order of its (already normalised) map.
std::vector<std::string> storedSeasonOrder(const EncodableMap& info) {
  // A missing or malformed entry gives an empty order, and seasonOrderOf then falls back to the
  // map's own key order.
  std::vector<std::string> order;
  auto it = info.find(kSeasonOrderKey);
  if (it == info.end() || !it->second.is<EncodableList>()) return order;
  for (const EncodableValue& key : it->second.asList())
    if (key.is<std::string>()) order.push_back(key.asString());
  return order;
}

// "episodes" normalised, and the seasons' order beside it. `keyOrder`: the reply's order of the
// keys of a map; none keeps the order a cached copy stored.
EncodableMap withNormalizedEpisodes(EncodableMap info, std::optional<std::vector<std::string>> keyOrder = std::nullopt) {
  auto it = info.find("episodes");
  // The value is copied out because info["episodes"] is overwritten below while the raw form is
  // still needed.
  EncodableValue episodes = it == info.end() ? EncodableValue() : it->second;
  // The order is taken from the raw value, before normalising: a list with seasons 2, 1, 2 gives
  // "2", "1" by first appearance, which is lost once the episodes sit in a map. Storing it lets a
  // cached copy give the same order again.
  const std::vector<std::string> order = seasonOrderOf(episodes, keyOrder ? *keyOrder : storedSeasonOrder(info));
  info["episodes"] = EncodableValue(normalizeEpisodes(episodes));
  EncodableList keys;
  for (const std::string& key : order) keys.emplace_back(key);
  info[kSeasonOrderKey] = EncodableValue(std::move(keys));
  return info;
}

// The account id is part of the key because two servers may use the same item id: prefix
// "xtream_vod_info_", account "A" and item "7" give "xtream_vod_info_A_7".
std::string cacheKey(const char* prefix, const std::string& accountId, const std::string& itemId) {
  return std::string(prefix) + accountId + "_" + itemId;
}

}  // namespace

// A map is taken as already grouped and returned unchanged, without a check of its values. A list
// is grouped by seasonText, skipping elements that are not maps, and anything else gives an empty
// map.
EncodableMap normalizeEpisodes(const EncodableValue& value) {
  if (value.is<EncodableMap>()) return value.asMap();
  EncodableMap seasons;
  if (!value.is<EncodableList>()) return seasons;
  for (const EncodableValue& element : value.asList()) {
    if (!element.is<EncodableMap>()) continue;
    // operator[] creates a null entry for a new season, which the next line turns into a list.
    // Episodes keep the reply's order within their season.
    EncodableValue& season = seasons[seasonText(element.asMap())];
    if (!season.is<EncodableList>()) season = EncodableValue(EncodableList{});
    std::get<EncodableList>(season).push_back(element);
  }
  return seasons;
}

// For a list keyOrder is ignored and the first appearance of each season counts. For a map the
// known keys come first and the remaining ones follow in map order: keyOrder "2", "1", "9" with
// the map keys "1", "2", "3" gives "2", "1", "3".
std::vector<std::string> seasonOrderOf(const EncodableValue& value, const std::vector<std::string>& keyOrder) {
  std::vector<std::string> order;
  std::set<std::string> seen;
  if (value.is<EncodableList>()) {
    for (const EncodableValue& element : value.asList())
      if (element.is<EncodableMap>())
        if (std::string key = seasonText(element.asMap()); seen.insert(key).second) order.push_back(std::move(key));
    return order;
  }
  if (!value.is<EncodableMap>()) return order;
  const EncodableMap& map = value.asMap();
  for (const std::string& key : keyOrder)
    if (map.contains(key) && seen.insert(key).second) order.push_back(key);
  for (const auto& [key, seasons] : map)
    if (seen.insert(key).second) order.push_back(key);
  return order;
}

std::vector<std::string> seasonsInOrder(const EncodableMap& seriesInfo) {
  auto it = seriesInfo.find("episodes");
  if (it == seriesInfo.end()) return {};
  // Goes through the same function as the writing side, so a stored key without episodes is left
  // out and a season missing from the stored order is still listed.
  return seasonOrderOf(it->second, storedSeasonOrder(seriesInfo));
}

Task<DetailsResult> XtreamProvider::linkAccountDetails(std::string accountId, std::string itemId, bool series) {
  std::exception_ptr failure;
  try {
    sources::CatalogoM3uPtr index = co_await playlistLoader().load(accountId);
    std::optional<EncodableMap> info = series ? index->seriesInfo(itemId) : index->vodInfo(itemId);
    if (info && series) info = withNormalizedEpisodes(std::move(*info));
    // An item the index does not know is a success without a value; Failure is kept for errors
    // while loading or reading the playlist.
    co_return Success(std::move(info));
  } catch (...) {
    failure = std::current_exception();
  }
  co_return Failure(catalogueApiError(failure));
}

Task<DetailsResult> XtreamProvider::getSeriesInfo(std::string seriesId, bool forceRefresh) {
  if (!activeAccount_) co_return Success(std::optional<EncodableMap>());
  // A copy, because activeAccount_ can be replaced while this coroutine is suspended. The cache
  // key and the request must belong to the same account.
  const XtreamAccount account = *activeAccount_;
  if (account.isLinkAccount()) {
    DetailsResult linked = co_await linkAccountDetails(account.id(), seriesId, true);
    co_return linked;
  }
  const std::string key = cacheKey("xtream_series_info_", account.id(), seriesId);
  // A forced refresh skips the reading of the cache, but its result is still saved under the same
  // key and replaces the old copy.
  if (!forceRefresh) {
    std::optional<EncodableMap> cached = co_await persistent().loadMap(key);
    // The cached map is normalised again without a key order, which keeps the stored one.
    // Normalising a map that is already grouped changes nothing, so this also suits a copy saved
    // in another shape.
    if (cached) co_return Success(std::optional<EncodableMap>(withNormalizedEpisodes(std::move(*cached))));
  }
  const std::string url = seriesInfoUrl(xtreamApiBase(account.url()), account.username(), account.password(), seriesId);
  std::exception_ptr last;
  for (int attempt = 1; attempt <= kSeriesInfoAttempts; ++attempt) {
    bool stop = false;
    try {
      std::string bytes = co_await httpClient().fetchBytes(url, kSeriesInfoLimit);
      DecodedSeries decoded = co_await decodeSeriesJson(decodeUtf8Lenient(bytes));
      // The errors thrown in this block land in the catch-all below, so an unusable body counts as
      // a failed attempt and is requested again, like a network error.
      if (!decoded.value.is<EncodableMap>()) throw core::FormatError("body não é Map");
      EncodableMap info = withNormalizedEpisodes(decoded.value.asMap(), std::move(decoded.episodeKeys));
      // Decided after normalising: a plain list of episodes is grouped by season, and PHP
      // panels write an empty "info" as [].
      const bool hasEpisodes = !info.at("episodes").asMap().empty();
      auto about = info.find("info");
      if (about != info.end() && about->second.is<EncodableList>() && about->second.asList().empty())
        about->second = EncodableValue(EncodableMap{});
      // Either some episodes or an "info" map is enough. With "episodes" and "info" both [] the
      // reply passes, as "info" has just become an empty map; with empty episodes and no "info" it
      // is refused.
      if (!hasEpisodes && (about == info.end() || !about->second.is<EncodableMap>()))
        throw core::FormatError("payload sem episodes nem info");
      // The save is not awaited, so the caller gets the details without waiting for the cache
      // write.
      core::detach(persistent().saveMap(key, info), "XtreamProvider.getSeriesInfo");
      co_return Success(std::optional<EncodableMap>(std::move(info)));
    } catch (const HttpStatusError& e) {
      last = std::current_exception();
      // A 4xx answer such as 404 would come back the same, so it ends the loop at once; a 503 is
      // tried again.
      stop = e.statusCode() >= 400 && e.statusCode() <= 499;
    } catch (...) {
      last = std::current_exception();
    }
    if (stop || attempt == kSeriesInfoAttempts) break;
    // The pause stands outside the handlers because co_await is not allowed inside a catch block.
    // The last attempt has already left the loop, so no time is lost before the failure is
    // reported.
    co_await core::delay(attempt == 1 ? 300ms : 500ms, clock_);
  }
  core::Logger::error("getSeriesInfo falhou após 3 tentativas", "XtreamProvider", last);
  co_return Failure(catalogueApiError(last));
}

Task<DetailsResult> XtreamProvider::getVodInfo(std::string vodId) {
  if (!activeAccount_) co_return Success(std::optional<EncodableMap>());
  const XtreamAccount account = *activeAccount_;
  if (account.isLinkAccount()) {
    DetailsResult linked = co_await linkAccountDetails(account.id(), vodId, false);
    co_return linked;
  }
  const std::string key = cacheKey("xtream_vod_info_", account.id(), vodId);
  std::optional<EncodableMap> cached = co_await persistent().loadMap(key);
  // Returned as stored: movie details have no seasons to normalise.
  if (cached) co_return Success(std::move(cached));

  const std::string url = vodInfoUrl(xtreamApiBase(account.url()), account.username(), account.password(), vodId);
  std::string text;
  std::exception_ptr failure;
  try {
    std::string bytes = co_await httpClient().fetchBytes(url, kVodInfoLimit);
    text = decodeUtf8Lenient(bytes);
  } catch (...) {
    // Fetching and decoding have separate try blocks because they end differently: a failed
    // request is reported as Failure, an unreadable body as a success without details.
    failure = std::current_exception();
  }
  if (failure) {
    core::Logger::error("getVodInfo falhou", "XtreamProvider", failure);
    co_return Failure(catalogueApiError(failure));
  }
  EncodableValue value;
  try {
    value = co_await decodeDetailJson(std::move(text));
  } catch (...) {
    // Not JSON: the screen shows no details.
  }
  // An empty outcome is returned before the save, so it is not cached and the next call asks the
  // server again.
  if (!value.is<EncodableMap>()) co_return Success(std::optional<EncodableMap>());
  EncodableMap info = value.asMap();
  core::detach(persistent().saveMap(key, info), "XtreamProvider.getVodInfo");
  co_return Success(std::optional<EncodableMap>(std::move(info)));
}

}  // namespace narvo::catalogue
