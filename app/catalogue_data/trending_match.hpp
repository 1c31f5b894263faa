#pragma once
#include <cstddef>
#include <utility>

#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_rows.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"

namespace narvo::catalogue_data {

// A trending entry and the catalogue row it stands for (row `row` of `rows`).
struct TrendingMatch {
  TrendingMatch(TrendingItem item, TrendingRowsPtr rows, std::size_t row, bool fallback)
      : item(std::move(item)), rows(std::move(rows)), row(row), fallback(fallback) {}
  TrendingItem item;
  TrendingRowsPtr rows;
  std::size_t row = 0;
  bool fallback = false;  // added by trendingFallback, not a real match

  core::CatalogueRows::Row catalogueRow() const { return (*rows)[row]; }
};

}  // namespace narvo::catalogue_data
