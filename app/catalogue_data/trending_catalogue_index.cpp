/*
 * Gives read access to the packed index of one catalogue list. Names and keys each lie in one long
 * string, cut by end offsets, so an entry is a pair of views and not a copy. The views and spans
 * point into the index and must not outlive it. Positions are not checked: i must be below size().
 */
#include "app/catalogue_data/trending_catalogue_index.hpp"

#include <utility>

namespace narvo::catalogue_data {

TrendingCatalogueIndex::TrendingCatalogueIndex(TrendingRowsPtr rows, TrendingTokenWork work, std::string keys,
                                               std::vector<std::uint32_t> keyEnds)
    : rows_(std::move(rows)), work_(std::move(work)), keys_(std::move(keys)), keyEnds_(std::move(keyEnds)) {}

// An entry starts where the one before it ends: with ends 5 and 9, entry 1 starts at 5 and is 4
// long.
std::string_view TrendingCatalogueIndex::normalizedName(std::size_t i) const noexcept {
  const std::uint32_t start = i == 0 ? 0 : work_.nameEnds[i - 1];
  return std::string_view(work_.names.data() + start, work_.nameEnds[i] - start);
}

std::string_view TrendingCatalogueIndex::key(std::size_t i) const noexcept {
  const std::uint32_t start = i == 0 ? 0 : keyEnds_[i - 1];
  return std::string_view(keys_).substr(start, keyEnds_[i] - start);
}

std::optional<int> TrendingCatalogueIndex::year(std::size_t i) const noexcept {
  const std::int32_t y = work_.years[i];
  return y == kNoTrendingYear ? std::nullopt : std::optional<int>(y);
}

TrendingIndexEntry TrendingCatalogueIndex::entry(std::size_t i) const noexcept {
  return TrendingIndexEntry{key(i), normalizedName(i), i, year(i)};
}

std::span<const std::uint32_t> TrendingCatalogueIndex::positionsOf(std::string_view token) const noexcept {
  auto it = work_.tokens.find(token);
  if (it == work_.tokens.end()) return {};
  // The map holds a start and a count: 4 and 3 give the postings 4, 5 and 6.
  return std::span<const std::uint32_t>(work_.postings.data() + it->second.first, it->second.second);
}

// An estimate: the map's nodes and buckets are counted at fixed sizes, and the shared rows are
// left out.
std::size_t TrendingCatalogueIndex::memoryBytes() const noexcept {
  return work_.names.capacity() + work_.nameEnds.capacity() * 4 + work_.years.capacity() * 4 +
         work_.tokenCounts.capacity() * 2 + work_.postings.capacity() * 4 + work_.tokens.size() * 48 +
         work_.tokens.bucket_count() * 8 + keys_.capacity() + keyEnds_.capacity() * 4;
}

}  // namespace narvo::catalogue_data
