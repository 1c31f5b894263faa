/*
 * Turns a layout, an item count and the extents of the two end widgets into positions along one
 * scroll axis. Distances along it rest on step(): cell() and trailingStart() multiply by it,
 * visibleRange() divides by it, and extent() closes the content that the offset methods clamp
 * against. A vertical layout counts rows of `columns` cells; a horizontal one is a single row and
 * counts cells. No scroll state is kept, so the caller passes the offset and the window size in.
 */
#include "app/ui_kit/grid_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

VirtualGridLayout singleColumnList(double width, double sideMargin, double rowHeight, double rowGap) {
  VirtualGridLayout l;
  l.columns = 1;
  l.leadingMargin = sideMargin;
  l.trailingMargin = sideMargin;
  // Margins wider than the view would give a negative width: 20 less twice 16 is -12, which
  // becomes 1.
  l.cellWidth = std::max(1.0, width - 2 * sideMargin);
  l.cellHeight = rowHeight;
  l.rowGap = rowGap;
  return l;
}

GridGeometry::GridGeometry(VirtualGridLayout layout, std::size_t itemCount, double antes, double depois)
    : layout_(layout), itens_(itemCount), antes_(std::max(0.0, antes)), depois_(std::max(0.0, depois)) {
  // rows(), cell() and the keyboard moves divide by the column count, so it must be 1 at least.
  layout_.columns = std::max(1, layout_.columns);
}

int GridGeometry::columns() const {
  return layout_.axis == GridAxis::horizontal ? int(std::max<std::size_t>(1, itens_)) : layout_.columns;
}

std::size_t GridGeometry::rows() const {
  if (layout_.axis == GridAxis::horizontal) return itens_ ? 1 : 0;
  // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and no items give 2 / 3 = 0.
  return (itens_ + layout_.columns - 1) / layout_.columns;
}

double GridGeometry::step() const {
  if (layout_.axis == GridAxis::horizontal) return layout_.cellWidth + layout_.columnGap;
  return layout_.cellHeight + layout_.rowGap;
}

double GridGeometry::trailingStart() const {
  if (layout_.axis == GridAxis::horizontal)
    return antes_ + layout_.leadingMargin + double(itens_) * step() + layout_.trailingMargin;
  std::size_t n = rows();
  // Each step includes a gap, and the one after the last row is taken back: three rows of 100 with
  // gaps of 10 end at 330 - 10 = 320. The strip above keeps its last gap.
  return antes_ + (n ? double(n) * step() - layout_.rowGap : 0.0);
}

double GridGeometry::extent() const { return trailingStart() + depois_; }

namespace {
std::optional<double> perto(double inicio, double extensao, double visivel, double folga) {
  // Both limits are inclusive: a widget of 50 at -60 ends at -10 and still counts with a `folga`
  // of 10.
  if (inicio + extensao < -folga || inicio > visivel + folga) return std::nullopt;
  return inicio;
}
}  // namespace

std::optional<double> GridGeometry::leadingPosition(double deslocamento, double visivel, double folga) const {
  return perto(-deslocamento, antes_, visivel, folga);
}

std::optional<double> GridGeometry::trailingPosition(double deslocamento, double visivel, double folga) const {
  return perto(trailingStart() - deslocamento, depois_, visivel, folga);
}

CellRect GridGeometry::cell(std::size_t i) const {
  CellRect r{0, 0, layout_.cellWidth, layout_.cellHeight};
  if (layout_.axis == GridAxis::horizontal) {
    r.x = antes_ + layout_.leadingMargin + double(i) * step();
    r.y = layout_.topMargin;
    return r;
  }
  std::size_t linha = i / layout_.columns, coluna = i % layout_.columns;
  r.x = layout_.leadingMargin + double(coluna) * (layout_.cellWidth + layout_.columnGap);
  r.y = antes_ + double(linha) * step();
  return r;
}

IndexRange GridGeometry::visibleRange(double deslocamento, double visivel, std::size_t linhasAntes,
                                          std::size_t linhasDepois) const {
  std::size_t n = rows();
  double p = step();
  // The negated comparisons also turn NaN away, besides zero and negative values.
  if (n == 0 || !(p > 0) || !(visivel > 0)) return {};
  double origem = antes_ + (layout_.axis == GridAxis::horizontal ? layout_.leadingMargin : 0.0);
  // The window's edges in fractional units: with steps of 110 and no leading widget, offset 250
  // and window 300 give 2.27 and 5, so rows 2 to 4 are touched.
  double de = (deslocamento - origem) / p, ate = (deslocamento + visivel - origem) / p;
  // Units along the axis: rows when vertical, cells when horizontal.
  std::size_t unidades = layout_.axis == GridAxis::horizontal ? itens_ : n;
  // Tested before the widening, so a window wholly outside the cells gets none, whatever the extra
  // rows asked for.
  if (ate <= 0 || de >= double(unidades)) return {};
  auto primeira = std::size_t(std::max(0.0, std::floor(de)));
  auto ultima = std::min(unidades, std::size_t(std::ceil(ate)));
  // The indices are unsigned, so a plain subtraction near the start would wrap around.
  primeira = primeira > linhasAntes ? primeira - linhasAntes : 0;
  ultima = std::min(unidades, ultima + linhasDepois);
  if (layout_.axis == GridAxis::horizontal) return {primeira, ultima};
  std::size_t c = std::size_t(layout_.columns);
  // The last row may be short, hence the cut at the item count.
  return {primeira * c, std::min(itens_, ultima * c)};
}

double GridGeometry::offsetToShow(std::size_t i, double atual, double visivel) const {
  if (i >= itens_) return atual;
  auto r = cell(i);
  bool h = layout_.axis == GridAxis::horizontal;
  double ini = h ? r.x : r.y, fim = ini + (h ? r.width : r.height);
  double maximo = std::max(0.0, extent() - visivel);
  double alvo = atual;
  // A cell that starts before the window is aligned by its start, even if its end also lies beyond
  // the window.
  if (ini < atual) alvo = ini;
  else if (fim > atual + visivel) alvo = fim - visivel;
  // In a strip a move goes on past the cell by the margin, so the first and last cells come in
  // with their padding. A cell already in view causes no move.
  if (h && alvo != atual) alvo += ini < atual ? -layout_.leadingMargin : layout_.trailingMargin;
  return std::clamp(alvo, 0.0, maximo);
}

double GridGeometry::offsetToIndex(std::size_t i, double folga, double visivel) const {
  if (itens_ == 0) return 0;
  auto r = cell(std::min(i, itens_ - 1));
  double ini = layout_.axis == GridAxis::horizontal ? r.x : r.y;
  return std::clamp(ini - folga, 0.0, std::max(0.0, extent() - visivel));
}

std::size_t GridGeometry::nextInRow(std::size_t atual, int direcao) const {
  if (itens_ == 0) return 0;
  // An index beyond the end comes back to the last item: 20 among 5 items gives 4.
  if (direcao < 0) return atual == 0 ? 0 : std::min(atual, itens_) - 1;
  return std::min(atual + 1, itens_ - 1);
}

std::size_t GridGeometry::nextInColumn(std::size_t atual, int direcao) const {
  if (itens_ == 0) return 0;
  if (layout_.axis == GridAxis::horizontal) return std::min(atual, itens_ - 1);
  std::size_t c = std::size_t(layout_.columns);
  if (direcao < 0) return atual >= c ? atual - c : atual;
  // Down from the last full row lands on the last item when the row below is short.
  if (atual / c + 1 >= rows()) return atual;
  return std::min(atual + c, itens_ - 1);
}

std::size_t GridGeometry::nextByPage(std::size_t atual, int direcao, double visivel) const {
  if (itens_ == 0) return 0;
  double p = step();
  // Only whole rows count, and one at least so that the key still moves: a window of 350 with
  // steps of 110 pages by 3.
  auto porPagina = std::size_t(std::max(1.0, p > 0 ? std::floor(visivel / p) : 1.0));
  std::size_t c = layout_.axis == GridAxis::horizontal ? 1 : std::size_t(layout_.columns);
  std::size_t salto = porPagina * c;
  // Past the top it lands in the first row, in the same column.
  if (direcao < 0) return atual >= salto ? atual - salto : atual % c;
  std::size_t alvo = atual + salto;
  if (alvo < itens_) return alvo;
  // Past the end: the same column of the last row, else the last item.
  std::size_t ultimaLinha = (rows() - 1) * c + atual % c;
  // With 10 items in 3 columns and pages of 2 rows, item 8 aims at 14; the last row's column 2
  // would be 11, so the result is 9.
  return std::min(itens_ - 1, ultimaLinha);
}

}  // namespace narvo::ui_kit
