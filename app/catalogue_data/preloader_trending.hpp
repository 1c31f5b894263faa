#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_payload.hpp"
#include "app/core/async/task.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue_data {

// A trending title matched to a catalogue row, as the carousel source and its warm-up read it.
struct TrendingPick {
  engine::EncodableMap row;  // the catalogue row
  std::int64_t rank = 0;
  std::optional<std::string> backdropPath;  // the trending entry's
  bool fallback = false;
};

class TrendingService;

// What the preloader reaches of the trending matcher.
struct PreloaderTrending {
  // TrendingService.trendingMovies (movies) or trendingSeries: account, catalogue rows, limit.
  std::function<core::Task<std::vector<TrendingPick>>(std::string accountId, catalogue::RowsPtr catalogue,
                                                      std::size_t limit, bool movies)>
      matches;
  // The hooks over a service's trendingMovies / trendingSeries.
  static PreloaderTrending of(TrendingService& service);
};

}  // namespace narvo::catalogue_data
