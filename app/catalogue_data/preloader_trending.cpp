/*
 * Adapts the trending service to the one hook the preloader calls. A movies flag picks the service
 * call, and the matches it yields are awaited and copied into picks that hold their own row map,
 * so a reader of a pick needs neither the match nor the service's types.
 */
#include "app/catalogue_data/preloader_trending.hpp"

#include <utility>
#include <variant>

#include "app/catalogue_data/trending_match.hpp"
#include "app/catalogue_data/trending_service.hpp"

namespace narvo::catalogue_data {

using catalogue::RowsPtr;
using core::Task;

namespace {

Task<std::vector<TrendingPick>> picksOf(Task<std::vector<TrendingMatch>> matches) {
  std::vector<TrendingMatch> found = co_await matches;
  std::vector<TrendingPick> out;
  for (const TrendingMatch& match : found) {
    TrendingPick pick;
    engine::EncodableValue row = match.catalogueRow().toEncodable();
    // A row that does not encode as a map leaves pick.row empty, yet the pick is still added.
    if (auto* map = std::get_if<engine::EncodableMap>(&row)) pick.row = std::move(*map);
    pick.rank = match.item.rank;
    pick.backdropPath = match.item.backdropPath;
    pick.fallback = match.fallback;
    out.push_back(std::move(pick));
  }
  co_return out;
}

}  // namespace

PreloaderTrending PreloaderTrending::of(TrendingService& service) {
  PreloaderTrending hooks;
  // The hook keeps this bare pointer, so the service must outlive every copy of the hooks.
  TrendingService* trending = &service;
  hooks.matches = [trending](std::string accountId, RowsPtr catalogueRows, std::size_t limit,
                             bool movies) -> Task<std::vector<TrendingPick>> {
    return picksOf(movies ? trending->trendingMovies(std::move(accountId), [catalogueRows] { return catalogueRows; }, limit)
                          : trending->trendingSeries(std::move(accountId), [catalogueRows] { return catalogueRows; }, limit));
  };
  return hooks;
}

}  // namespace narvo::catalogue_data
