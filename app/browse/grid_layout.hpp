#pragma once
// A grid of cells with a maximum width: as many columns as cells of maxCellWidth plus the column
// gap fit, rounded up, the cells then sharing the grid's width.
namespace narvo::browse {

struct GridLayout {
  double maxCellWidth = 0;
  double columnGap = 0;
  double rowGap = 0;
  double rowHeight = 0;
  double cardWidth = 0;   // the card placed at each cell's top-left corner (narrowed to the cell)
  double cardHeight = 0;  // the picture height the card keeps when narrowed

  // gridWidth: the width the grid actually gets, less its padding on both sides.
  int columnsFor(double gridWidth) const;
  double cellWidthFor(double gridWidth) const;
};

}  // namespace narvo::browse
