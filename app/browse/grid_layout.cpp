/*
 * Splits a width into columns: with cells up to 200 and gaps of 10, a width of 1000 gives 5
 * columns of 192.
 */
#include "app/browse/grid_layout.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::browse {

int GridLayout::columnsFor(double gridWidth) const {
  double passo = maxCellWidth + columnGap;
  // Negated comparisons also catch NaN before the division.
  if (!(gridWidth > 0) || !(passo > 0)) return 1;
  return std::max(1, int(std::ceil(gridWidth / passo)));
}

double GridLayout::cellWidthFor(double gridWidth) const {
  int n = columnsFor(gridWidth);
  return std::max(0.0, (gridWidth - (n - 1) * columnGap) / n);
}

}  // namespace narvo::browse
