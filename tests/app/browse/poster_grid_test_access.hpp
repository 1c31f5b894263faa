#pragma once
// What the tests read of PosterGrid: test support, outside the product class.
#include "app/browse/ui/poster_grid.hpp"

namespace narvo::browse::test {

struct PosterGridTestAccess {
  static const ItensDaGrade& items(const PosterGrid& t) { return t.items_; }
  // Whether the cards are channel cards (the first item is a live channel).
  static bool channelLayout(const PosterGrid& t) { return t.channels_; }
};

}  // namespace narvo::browse::test
