// The poster sizing rule at its breakpoints, its cap and the compact factor, the channel scale
// and the poster grid layout, and the process-wide compact flag they read.
#include <gtest/gtest.h>

#include "app/browse/grid_layout.hpp"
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

TEST(ChannelGridDelegate, ScaledCellsFixedRows) {
  GridLayout g = channelGridDelegate(1400, false);  // scale 1
  EXPECT_DOUBLE_EQ(g.maxCellWidth, 280);
  EXPECT_DOUBLE_EQ(g.cardWidth, 260);
  EXPECT_DOUBLE_EQ(g.columnGap, 14);
  EXPECT_DOUBLE_EQ(g.rowGap, 14);
  EXPECT_DOUBLE_EQ(g.rowHeight, 138);
  GridLayout largo = channelGridDelegate(2000, false);  // scale 216 / 196
  EXPECT_DOUBLE_EQ(largo.maxCellWidth, 280 * 216.0 / 196);
  EXPECT_DOUBLE_EQ(largo.cardWidth, 260 * 216.0 / 196);
  EXPECT_DOUBLE_EQ(largo.rowHeight, 138);
  // The compact flag leaves channels alone at 1400 (scale stays 1).
  EXPECT_DOUBLE_EQ(channelGridDelegate(1400, true).cardWidth, 260);
}

TEST(VirtualGridLayout, TheViewWidthLessBothPaddingsSetsColumnsAndCells) {
  struct Case {
    double viewWidth, padding;
    int columns;
    double cell;
  };
  // Posters at 1400 (cells of at most 192, 20 apart): a view of 1400 with 32 each side
  // leaves 1336 for 7 columns; no padding leaves 1400, still 7; a view of 300 one column.
  const Case cases[] = {{1400, 32, 7, (1336 - 120) / 7.0}, {1400, 0, 7, (1400 - 120) / 7.0}, {300, 32, 2, (236 - 20) / 2.0},
                        {100, 60, 1, 0}};
  for (const auto& c : cases) {
    auto l = layoutDaGrade(posterGridDelegate(1400, false), c.viewWidth, c.padding);
    EXPECT_EQ(l.columns, c.columns) << c.viewWidth;
    EXPECT_DOUBLE_EQ(l.cellWidth, c.cell) << c.viewWidth;
    EXPECT_DOUBLE_EQ(l.cellHeight, 327);
    EXPECT_DOUBLE_EQ(l.rowGap, 22);
    EXPECT_DOUBLE_EQ(l.leadingMargin, c.padding);
    EXPECT_DOUBLE_EQ(l.trailingMargin, c.padding);
  }
  // Channels at the same width: cells of at most 280, 14 apart.
  auto canais = layoutDaGrade(channelGridDelegate(1400, false), 1400, 32);
  EXPECT_EQ(canais.columns, 5);  // ceil(1336 / 294)
  EXPECT_DOUBLE_EQ(canais.cellWidth, (1336 - 4 * 14) / 5.0);
  EXPECT_DOUBLE_EQ(canais.cellHeight, 138);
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
