#pragma once
// The arithmetic of the virtualised view (VirtualGrid): where each cell of a grid or a
// strip sits, how far the content reaches and which cells a scroll offset shows. Pure; logical or
// device pixels alike, as long as one call uses one of them.
#include <cstddef>
#include <optional>

#include "app/ui_kit/index_range.hpp"

namespace narvo::ui_kit {

enum class GridAxis { vertical, horizontal };

// One layout, for one width of the view. Vertical: rows of `columns` cells that scroll up and
// down. Horizontal: one row of cells that scrolls sideways (columns is ignored).
struct VirtualGridLayout {
  GridAxis axis = GridAxis::vertical;
  int columns = 1;
  double cellWidth = 0;
  double cellHeight = 0;
  double columnGap = 0;       // vertical: between cells of a row; horizontal: after every cell
  double rowGap = 0;          // vertical only, between rows
  double leadingMargin = 0;   // left padding (both axes)
  double trailingMargin = 0;  // right padding (both axes)
  double topMargin = 0;       // horizontal: above the cells
};

// A vertical list: one column as wide as the view less `sideMargin` at each side (1 at least),
// rows `rowHeight` high with `rowGap` between them.
VirtualGridLayout singleColumnList(double width, double sideMargin, double rowHeight, double rowGap);

struct CellRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class GridGeometry {
 public:
  // `antes` and `depois` are the extents of the leading and trailing widgets along the axis.
  GridGeometry(VirtualGridLayout layout, std::size_t itemCount, double antes = 0, double depois = 0);

  const VirtualGridLayout& layout() const { return layout_; }
  std::size_t itemCount() const { return itens_; }
  int columns() const;
  std::size_t rows() const;
  // The distance from one row (or strip cell) to the next.
  double step() const;
  // The whole content along the axis, leading and trailing widgets included.
  double extent() const;
  // Where the trailing widget starts along the axis.
  double trailingStart() const;
  // Where the leading (or trailing) widget starts in the window's coordinates at an offset, while
  // it reaches to within `folga` of the window [0, visivel); none while it lies further away.
  std::optional<double> leadingPosition(double deslocamento, double visivel, double folga) const;
  std::optional<double> trailingPosition(double deslocamento, double visivel, double folga) const;
  // The cell of `indice` in content coordinates (offset 0).
  CellRect cell(std::size_t indice) const;
  // The cells that a window [deslocamento, deslocamento + visivel) along the axis touches, widened
  // by `linhasAntes` rows behind and `linhasDepois` rows ahead.
  IndexRange visibleRange(double deslocamento, double visivel, std::size_t linhasAntes = 0,
                          std::size_t linhasDepois = 0) const;
  // The offset that brings a cell into a window of `visivel`, moving as little as possible: the
  // current one when it is already whole inside.
  double offsetToShow(std::size_t indice, double deslocamentoAtual, double visivel) const;
  // The offset that puts a cell's start `folga` from the window's start, clamped to the content.
  double offsetToIndex(std::size_t indice, double folga, double visivel) const;

  // Keyboard moves from `atual`: by one cell across, one row along, a page of rows, the ends.
  std::size_t nextInRow(std::size_t atual, int direcao) const;   // -1 / +1 along the row
  std::size_t nextInColumn(std::size_t atual, int direcao) const;    // -1 up / +1 down a row
  std::size_t nextByPage(std::size_t atual, int direcao, double visivel) const;

 private:
  VirtualGridLayout layout_;
  std::size_t itens_;
  double antes_, depois_;
};

}  // namespace narvo::ui_kit
