#pragma once
// The trending index's token count, as the tests read it: test support, outside the product class.
#include <cstddef>

#include "app/catalogue_data/trending_catalogue_index.hpp"

namespace narvo::catalogue_data::test {

struct TrendingCatalogueIndexTestAccess {
  static std::size_t tokenCountTotal(const TrendingCatalogueIndex& i) { return i.work_.tokens.size(); }
};

}  // namespace narvo::catalogue_data::test
