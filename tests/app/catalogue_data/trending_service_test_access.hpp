#pragma once
// The trending service's match indexes, as the tests read them: test support, outside the product
// class.
#include "app/catalogue_data/trending_service.hpp"

namespace narvo::catalogue_data::test {

struct TrendingServiceTestAccess {
  static TrendingIndexPtr movieIndex(const TrendingService& s) { return s.movies_.index; }
  static TrendingIndexPtr seriesIndex(const TrendingService& s) { return s.series_.index; }
};

}  // namespace narvo::catalogue_data::test
