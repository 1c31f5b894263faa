#pragma once
// Trending titles matched to the catalogue: the trending entry, the matching index of one
// catalogue list, the title rules and the matcher, and the fallback of best-rated rows.
// Everything here but buildTrendingCatalogueIndex is pure and may run on any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/catalogue_data/trending_catalogue_index.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/catalogue_data/trending_rows.hpp"
#include "app/catalogue_data/trending_token_work.hpp"
#include "app/sources/picture_urls.hpp"
#include "app/core/async/task.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue_data {

inline constexpr std::size_t kTrendingDefaultLimit = 30;
inline constexpr double kTrendingMovieThreshold = 0.7;
inline constexpr double kTrendingSeriesThreshold = 0.82;
inline constexpr std::size_t kTrendingFallbackBelow = 5;
inline constexpr std::size_t kTrendingMinTokenLength = 3;
inline constexpr double kTrendingYearPenalty = 0.07;
inline constexpr double kTrendingMargin = 0.05;
inline constexpr double kTrendingNearCertain = 0.99;
inline constexpr std::size_t kTrendingIndexSlice = 500;

// The entry's backdrop address (picture_urls' rule over its backdrop path).
inline std::optional<std::string> trendingBackdropUrl(const TrendingItem& item) {
  return sources::trendingBackdropUrl(item.backdropPath);
}

bool isUnflaggedTrendingMatch(const TrendingMatch& match) noexcept;
// Lower rank first.
bool compareByRank(const TrendingMatch& a, const TrendingMatch& b) noexcept;

// The text form of the first present "stream_id", "series_id", "num" or "name"; "" without one.
std::string trendingRowKey(const core::CatalogueRows::Row& row);

// Lower case, leading "label |" removed, 4-digit numbers, quality and language tags, dots,
// underscores and hyphens turned into spaces, every other character that is not an ASCII
// letter, digit, underscore or space removed (accented letters go, they are not folded),
// spaces collapsed and trimmed.
std::string normalizeTrendingTitle(std::string_view text);
// Common words (3 characters or more) over the larger word set; 0 when either has none.
double tokenOverlap(std::string_view a, std::string_view b);
// The sequel number at the end of a title ("part 2", "ii", " 3"); none for a trailing 1.
std::optional<std::string> sequelNumber(std::string_view text);
// The first 19xx or 20xx standing as a word of its own.
std::optional<int> trendingYearIn(std::string_view text) noexcept;
// title and original are normalised trending titles (original may be empty), name a normalised
// row name.
double scoreTrendingCandidate(std::string_view title, std::string_view original, std::string_view name,
                              std::optional<int> entryYear, std::optional<int> itemYear);

// The raw names joined, their end offsets and recorded years (0: none) of one list.
struct TrendingNameList {
  std::string joined;
  std::vector<std::uint32_t> ends;
  std::vector<std::int32_t> years;
};
// The token and normalisation work; plain data in, plain data out (runs on a worker).
TrendingTokenWork buildTrendingTokens(const TrendingNameList& names);

// The index of rows, built on the CPU pool. Main thread.
core::Task<TrendingIndexPtr> buildTrendingCatalogueIndex(TrendingRowsPtr rows);
// The same in one go on the calling thread (benchmarks and tests of the pure rules).
TrendingIndexPtr buildTrendingCatalogueIndexNow(TrendingRowsPtr rows);

// Each item to at most one row, in the order of the items, each row used once; at most limit.
std::vector<TrendingMatch> matchTrendingItems(const std::vector<TrendingItem>& items,
                                              const TrendingCatalogueIndex& index, std::size_t limit,
                                              double threshold);

// The best-rated rows with a picture that are not adult, as fallback matches ranked 1, 2, ...
// Throws std::invalid_argument for a negative limit.
std::vector<TrendingMatch> topRatedCatalogueRows(const TrendingRowsPtr& rows, std::int64_t limit);
// The matches filled up to limit with topRatedCatalogueRows, no row twice.
std::vector<TrendingMatch> trendingFallback(std::vector<TrendingMatch> matches, const TrendingRowsPtr& rows,
                                            std::size_t limit);

}  // namespace narvo::catalogue_data
