/*
 * Derives the poster and channel grids from the page width. uncompactedWidth picks the base card
 * width, posterCardWidth applies the compact factor, and posterGridScale turns the result into the
 * multiplier for channel cards. layoutDaGrade then fits either grid into a view with margins. The
 * overloads without a flag read the process-wide one at each call.
 */
#include "app/browse/poster_grid_sizing.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::browse {

namespace {
double uncompactedWidth(double w) {
  // 1920 gives 196 + 220 * 0.065 = 210.3, so 210; the cap of 300 is reached at 3300.
  if (w > 1700) return std::round(std::min(300.0, 196 + (w - 1700) * 0.065));  // std::round: halves away from zero
  // Exactly 1700 gets the base of the growth formula, while 1699 still gets 178.
  if (w == 1700) return 196;
  if (w >= 1350) return 178;
  if (w >= 1050) return 164;
  return 148;
}
}  // namespace

double posterCardWidth(double width, bool compactGrid) {
  double c = uncompactedWidth(width);
  return compactGrid ? std::round(c * kCompactGridFactor) : c;
}

double posterCardWidth(double width) { return posterCardWidth(width, core::compactGridFlag()); }

double posterGridScale(double width, bool compactGrid) {
  double c = posterCardWidth(width, compactGrid);
  // Takes the compact factor out again, up to rounding: at 1920 the compact card is 181, and 181 /
  // 0.86 is about 210.5 against 210.
  if (compactGrid) c /= kCompactGridFactor;
  return std::max(1.0, c / 196);
}

double posterGridScale(double width) { return posterGridScale(width, core::compactGridFlag()); }

GridLayout posterGridDelegate(double width, bool compactGrid) {
  GridLayout g;
  g.cardWidth = posterCardWidth(width, compactGrid);
  // A 210 wide card is 315 high, which makes the row 375.
  g.cardHeight = g.cardWidth / kPosterRatio;
  g.maxCellWidth = 14 + g.cardWidth;
  g.columnGap = 20;
  g.rowGap = 22;
  g.rowHeight = g.cardHeight + 60;
  return g;
}

GridLayout posterGridDelegate(double width) { return posterGridDelegate(width, core::compactGridFlag()); }

GridLayout channelGridDelegate(double width, bool compactGrid) {
  double s = posterGridScale(width, compactGrid);
  GridLayout g;
  g.maxCellWidth = 280 * s;
  g.columnGap = 14;
  g.rowGap = 14;
  g.rowHeight = 138;
  g.cardWidth = 260 * s;
  g.cardHeight = 138;
  return g;
}

ui_kit::VirtualGridLayout layoutDaGrade(const GridLayout& g, double larguraDaVisao, double margem) {
  // A view narrower than its two margins counts as width 0 rather than a negative one.
  const double w = std::max(0.0, larguraDaVisao - 2 * margem);
  ui_kit::VirtualGridLayout l;
  l.columns = g.columnsFor(w);
  l.cellWidth = g.cellWidthFor(w);
  l.cellHeight = g.rowHeight;
  l.columnGap = g.columnGap;
  l.rowGap = g.rowGap;
  l.leadingMargin = margem;
  l.trailingMargin = margem;
  return l;
}

GridLayout channelGridDelegate(double width) { return channelGridDelegate(width, core::compactGridFlag()); }

}  // namespace narvo::browse
