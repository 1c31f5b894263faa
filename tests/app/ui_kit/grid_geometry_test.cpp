// The virtualised view's arithmetic: content extents with leading and trailing widgets, the
// cells a window shows with its overscan, cell rectangles of grids and strips, scrolling a cell
// into view and the keyboard moves at the grid's edges.
#include <gtest/gtest.h>

#include "app/ui_kit/grid_geometry.hpp"

namespace narvo::ui_kit {
namespace {

VirtualGridLayout grade(int colunas) {
  VirtualGridLayout l;
  l.columns = colunas;
  l.cellWidth = 150;
  l.cellHeight = 100;
  l.columnGap = 20;
  l.rowGap = 10;
  l.leadingMargin = 32;
  l.trailingMargin = 32;
  return l;
}

VirtualGridLayout faixa() {
  VirtualGridLayout l;
  l.axis = GridAxis::horizontal;
  l.cellWidth = 100;
  l.cellHeight = 150;
  l.columnGap = 16;
  l.leadingMargin = 32;
  l.trailingMargin = 32;
  l.topMargin = 12;
  return l;
}

TEST(GridGeometry, ExtentCountsRowsGapsAndTheWidgetsAround) {
  // 10 items in 4 columns: 3 rows of 100 with 2 gaps of 10, plus 50 before and 30 after.
  GridGeometry g(grade(4), 10, 50, 30);
  EXPECT_EQ(g.rows(), 3u);
  EXPECT_DOUBLE_EQ(g.trailingStart(), 50 + 320);
  EXPECT_DOUBLE_EQ(g.extent(), 50 + 320 + 30);
  EXPECT_DOUBLE_EQ(GridGeometry(grade(4), 0, 50, 30).extent(), 80);
  // A strip: padding, then itemWidth + 16 per card.
  GridGeometry s(faixa(), 5);
  EXPECT_DOUBLE_EQ(s.extent(), 32 + 5 * 116 + 32);
  // 250,000 items stay exact: no child is as tall as this, only the adjustment.
  EXPECT_DOUBLE_EQ(GridGeometry(grade(7), 250000).extent(), 35715 * 110.0 - 10);
}

// The leading and trailing widgets have a place only near the window: across a long list the
// header and the end box sit millions of pixels away, and there they are left out.
TEST(GridGeometry, TheWidgetsAroundArePlacedOnlyNearTheWindow) {
  GridGeometry g(grade(4), 250000, 400, 56);  // the end starts at 400 + 6,875,000 - 10
  const double fim = g.trailingStart(), max = g.extent() - 700;
  struct Caso {
    double deslocamento;
    std::optional<double> inicio, final;
  } casos[] = {
      {0, 0.0, std::nullopt},
      {1099, -1099.0, std::nullopt},     // the header's end 1 px within the slack above
      {1101, std::nullopt, std::nullopt},  // and 1 px past it
      {max / 2, std::nullopt, std::nullopt},
      {fim - 1400, std::nullopt, 1400.0},  // the end box at the slack below
      {fim - 1401, std::nullopt, std::nullopt},
      {max, std::nullopt, 700 - 56.0},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(g.leadingPosition(c.deslocamento, 700, 700), c.inicio) << c.deslocamento;
    EXPECT_EQ(g.trailingPosition(c.deslocamento, 700, 700), c.final) << c.deslocamento;
  }
  // A list shorter than the window shows both.
  GridGeometry curta(grade(4), 4, 400, 56);
  EXPECT_EQ(curta.leadingPosition(0, 700, 0), 0.0);
  EXPECT_EQ(curta.trailingPosition(0, 700, 0), 400 + 100.0);
}

TEST(GridGeometry, CellRectanglesOfGridAndStrip) {
  GridGeometry g(grade(4), 10, 50);
  auto r = g.cell(6);  // row 1, column 2
  EXPECT_DOUBLE_EQ(r.x, 32 + 2 * 170);
  EXPECT_DOUBLE_EQ(r.y, 50 + 110);
  EXPECT_DOUBLE_EQ(r.width, 150);
  EXPECT_DOUBLE_EQ(r.height, 100);
  GridGeometry s(faixa(), 5, 0);
  auto c = s.cell(2);
  EXPECT_DOUBLE_EQ(c.x, 32 + 2 * 116);
  EXPECT_DOUBLE_EQ(c.y, 12);
}

TEST(GridGeometry, VisibleCellsWithOverscan) {
  GridGeometry g(grade(4), 1000, 50);
  struct Caso {
    double deslocamento, visivel;
    std::size_t antes, depois, inicio, fim;
  };
  const Caso casos[] = {
      {0, 300, 0, 0, 0, 12},     // rows 0..2 (the leading widget takes 50)
      {0, 300, 1, 2, 0, 20},     // nothing behind row 0; two rows ahead
      {1150, 300, 1, 2, 36, 60},  // rows 10..12 visible, 9 behind, 13 and 14 ahead
      {110 * 249 + 50 - 10, 5000, 1, 2, 988, 1000},  // the end clamps to the last item
  };
  for (const auto& c : casos) {
    auto f = g.visibleRange(c.deslocamento, c.visivel, c.antes, c.depois);
    EXPECT_EQ(f.start, c.inicio) << c.deslocamento;
    EXPECT_EQ(f.end, c.fim) << c.deslocamento;
  }
  EXPECT_TRUE(g.visibleRange(0, 0).empty());
  EXPECT_TRUE(GridGeometry(grade(4), 0).visibleRange(0, 300).empty());
  // Only the leading widget in view: no cells.
  EXPECT_TRUE(GridGeometry(grade(4), 10, 500).visibleRange(0, 300).empty());
  // A strip counts cards: 232 px from the start shows cards 1..3 of 116 px each.
  GridGeometry s(faixa(), 30);
  auto f = s.visibleRange(150, 232, 1, 1);
  EXPECT_EQ(f.start, 0u);
  EXPECT_EQ(f.end, 5u);
}

TEST(GridGeometry, ScrollIntoViewMovesAsLittleAsPossible) {
  GridGeometry g(grade(4), 1000);
  // Row 5 spans 550..650.
  EXPECT_DOUBLE_EQ(g.offsetToShow(20, 500, 300), 500);  // already whole inside
  EXPECT_DOUBLE_EQ(g.offsetToShow(20, 600, 300), 550);  // above: its top edge
  EXPECT_DOUBLE_EQ(g.offsetToShow(20, 100, 300), 350);  // below: its bottom edge
  EXPECT_DOUBLE_EQ(g.offsetToShow(999, 0, 300), g.extent() - 300);
  // The reveal offset of the live lists, clamped at both ends.
  EXPECT_DOUBLE_EQ(g.offsetToIndex(20, 40, 300), 510);
  EXPECT_DOUBLE_EQ(g.offsetToIndex(0, 40, 300), 0);
  EXPECT_DOUBLE_EQ(g.offsetToIndex(999, 0, 300), g.extent() - 300);
}

TEST(GridGeometry, KeyboardMovesStopAtTheEdges) {
  GridGeometry g(grade(4), 10);  // rows: 0-3, 4-7, 8-9
  EXPECT_EQ(g.nextInRow(0, -1), 0u);
  EXPECT_EQ(g.nextInRow(9, +1), 9u);
  EXPECT_EQ(g.nextInColumn(1, -1), 1u);
  EXPECT_EQ(g.nextInColumn(5, -1), 1u);
  EXPECT_EQ(g.nextInColumn(6, +1), 9u);   // the short last row: its last item
  EXPECT_EQ(g.nextInColumn(9, +1), 9u);
  // Two rows per page of 250 (110 per row).
  EXPECT_EQ(g.nextByPage(1, +1, 250), 9u);
  EXPECT_EQ(g.nextByPage(7, -1, 250), 3u);
  EXPECT_EQ(g.nextByPage(0, +1, 250), 8u);
  GridGeometry s(faixa(), 30);
  EXPECT_EQ(s.nextInColumn(4, +1), 4u);  // a strip has no rows to move between
  EXPECT_EQ(s.nextByPage(4, +1, 500), 8u);
}

}  // namespace
}  // namespace narvo::ui_kit
