// The poster sizing rule at its breakpoints, its cap and the compact factor, the channel scale
// and the poster grid layout, and the process-wide compact flag they read.
#include <gtest/gtest.h>

#include "app/browse/poster_grid_sizing.hpp"
#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::browse {
namespace {

TEST(PosterCardWidth, BreakpointsCapAndRounding) {
  struct Case {
    double width;
    double card;
  };
  const Case cases[] = {
      {0, 148},    {800, 148},  {1049, 148}, {1049.9, 148}, {1050, 164}, {1349, 164},
      {1350, 178}, {1699, 178}, {1699.9, 178}, {1700, 196},
      {1701, 196},           // 196.065
      {1707.6, 196},         // 196.494
      {1707.7, 197},         // 196.5005: halves go up
      {2000, 216},           // 215.5 rounded away from zero
      {3299, 300},           // 299.935
      {3300, 300},           // the cap, reached exactly
      {5000, 300},
  };
  for (const auto& c : cases) EXPECT_EQ(posterCardWidth(c.width, false), c.card) << c.width;
}

TEST(PosterCardWidth, CompactGridMultipliesAndRoundsAgain) {
  struct Case {
    double width;
    double card;
  };
  const Case cases[] = {
      {1000, 127},  // 148 x 0.86 = 127.28
      {1200, 141},  // 164 x 0.86 = 141.04
      {1400, 153},  // 178 x 0.86 = 153.08
      {1700, 169},  // 196 x 0.86 = 168.56
      {2000, 186},  // 216 x 0.86 = 185.76
      {4000, 258},  // 300 x 0.86
  };
  for (const auto& c : cases) EXPECT_EQ(posterCardWidth(c.width, true), c.card) << c.width;
}

TEST(PosterGridScale, UncompactedWidthOver196AtLeastOne) {
  struct Case {
    double width;
    bool compact;
    double scale;
  };
  const Case cases[] = {
      {800, false, 1},  {1400, false, 1}, {1400, true, 1}, {1700, false, 1}, {1700, true, (169 / 0.86) / 196},  // the rounding of the compact width shows
      {2000, false, 216.0 / 196}, {2000, true, (186 / 0.86) / 196}, {3300, false, 300.0 / 196},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(posterGridScale(c.width, c.compact), c.scale) << c.width;
}

TEST(PosterGridDelegate, CellsRowsAndColumns) {
  GridLayout g = posterGridDelegate(1400, false);  // c = 178
  EXPECT_EQ(g.cardWidth, 178);
  EXPECT_EQ(g.maxCellWidth, 192);
  EXPECT_EQ(g.columnGap, 20);
  EXPECT_EQ(g.rowGap, 22);
  EXPECT_DOUBLE_EQ(g.cardHeight, 267);
  EXPECT_DOUBLE_EQ(g.rowHeight, 327);
  // Columns: the ceiling of W / (192 + 20), at least one; cells share what is left of the gaps.
  struct Case {
    double gridWidth;
    int columns;
  };
  const Case cases[] = {{0, 1}, {100, 1}, {212, 1}, {212.5, 2}, {424, 2}, {1336, 7}, {1400 - 64, 7}};
  for (const auto& c : cases) EXPECT_EQ(g.columnsFor(c.gridWidth), c.columns) << c.gridWidth;
  EXPECT_DOUBLE_EQ(g.cellWidthFor(1336), (1336 - 6 * 20) / 7.0);
  // A narrow grid narrows its one cell below the card; the card keeps its poster height.
  EXPECT_DOUBLE_EQ(g.cellWidthFor(150), 150);
  EXPECT_DOUBLE_EQ(posterGridDelegate(1400, true).cardWidth, 153);
}

TEST(PosterSizing, FollowsTheProcessWideCompactFlag) {
  core::setCompactGridFlag(true);
  EXPECT_EQ(posterCardWidth(1400), 153);
  EXPECT_EQ(posterGridScale(1400), 1);
  EXPECT_EQ(posterGridDelegate(1400).cardWidth, 153);
  core::setCompactGridFlag(false);
  EXPECT_EQ(posterCardWidth(1400), 178);
  EXPECT_EQ(posterGridDelegate(2000).cardWidth, 216);
}

}  // namespace
}  // namespace narvo::browse
