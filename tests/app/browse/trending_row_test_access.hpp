#pragma once
// The trending row's loaded data, shown items and inner row as the window tests reach them:
// test support, outside the product class.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/browse/ui/trending_row.hpp"

namespace narvo::browse::test {

struct TrendingRowTestAccess {
  static const TrendingRowData& data(const TrendingRow& r) { return r.dados_; }
  static const std::vector<catalogue::ContentItem>& shown(const TrendingRow& r) { return r.mostrados_; }
  static std::optional<std::uint64_t> loadedRevision(const TrendingRow& r) { return r.revisao_; }
  static ContentRow* row(TrendingRow& r) { return r.fileira_; }
};

}  // namespace narvo::browse::test
