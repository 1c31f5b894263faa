#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue_data/trending_rows.hpp"
#include "app/catalogue_data/trending_token_work.hpp"

namespace narvo::catalogue_data {

namespace test {
struct TrendingCatalogueIndexTestAccess;
}

// One row of an index, as a view into it.
struct TrendingIndexEntry {
  std::string_view key;
  std::string_view normalizedName;
  std::size_t row = 0;
  std::optional<int> year;
};

// The matching index of one catalogue list; immutable once built.
class TrendingCatalogueIndex {
 public:
  TrendingCatalogueIndex() = default;
  TrendingCatalogueIndex(TrendingRowsPtr rows, TrendingTokenWork work, std::string keys,
                         std::vector<std::uint32_t> keyEnds);

  std::size_t size() const noexcept { return work_.nameEnds.size(); }
  bool empty() const noexcept { return size() == 0; }
  TrendingIndexEntry entry(std::size_t i) const noexcept;
  std::string_view normalizedName(std::size_t i) const noexcept;
  std::string_view key(std::size_t i) const noexcept;
  std::optional<int> year(std::size_t i) const noexcept;
  std::uint16_t tokenCount(std::size_t i) const noexcept { return work_.tokenCounts[i]; }
  // Ascending entry positions whose normalised name holds the token; empty for an unknown one.
  std::span<const std::uint32_t> positionsOf(std::string_view token) const noexcept;
  const TrendingRowsPtr& rows() const noexcept { return rows_; }
  std::size_t memoryBytes() const noexcept;

 private:
  friend struct test::TrendingCatalogueIndexTestAccess;

  TrendingRowsPtr rows_;
  TrendingTokenWork work_;
  std::string keys_;
  std::vector<std::uint32_t> keyEnds_;
};
using TrendingIndexPtr = std::shared_ptr<const TrendingCatalogueIndex>;

}  // namespace narvo::catalogue_data
