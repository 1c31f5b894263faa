#pragma once
// The virtualised view: a grid (rows that scroll up and down) or a strip (one row that scrolls
// sideways) of any number of cells, of which only those of the visible rows and a small overscan
// exist. Cells come from a pool: a factory makes them, a bind callback points one at an index as
// it scrolls in; the pool never grows with the item count. GTK 3 has no recycling list, so the
// inner view implements Gtk::Scrollable itself: its extent is rows x row height on the
// adjustment only; no child or window is ever taller or wider than the view, nor placed far
// outside it.
//
// Layout comes from a callback of the view's logical width (cell size, columns, gaps, padding).
// Leading and trailing widgets scroll with the cells; they are mapped only while within a
// screen of the window (a focused one is kept just outside it instead). Keyboard: arrows, Page Up/Down and
// Home/End move a focused index and scroll it into view; the focused index survives recycling
// (the view holds the focus while its cell is away); Tab leaves the view. Wheel steps glide
// (RolagemSuaveDesktop). Cells outside the visible rows but inside the overscan are mapped, so
// their pictures are asked for ahead; a cell that is re-bound or parked (unmapped) cancels its
// picture request. Main thread.
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui_kit/grid_geometry.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::ui_kit {

struct VirtualGridDefinition {
  GridAxis axis = GridAxis::vertical;
  // The layout for the view's logical width (allocation over the interface zoom).
  std::function<VirtualGridLayout(double logicalWidth)> layout;
  // A new, unbound, managed cell (Gtk::manage); the view owns it and frees it as it lets go.
  std::function<Gtk::Widget*()> factory;
  // Points a cell (made by factory) at an item.
  std::function<void(Gtk::Widget& cell, std::size_t index)> bind;
  std::size_t rowsBehind = 1;  // overscan behind the visible rows
  std::size_t rowsAhead = 2;   // and ahead of them
  double speedFactor = 1.0;
};

class VirtualGridView;

namespace test {
struct VirtualGridTestAccess;
}

class VirtualGrid : public Gtk::ScrolledWindow {
  // The tests reach its state through it.
  friend struct test::VirtualGridTestAccess;

 public:
  explicit VirtualGrid(VirtualGridDefinition definition);
  ~VirtualGrid() override;

  // The number of items; every live cell is bound again (the items may have changed).
  void setCount(std::size_t count);
  // Binds every live cell again (same count, other facts) and recomputes the layout.
  void reload();
  // Destroys the pool: the next cells come from the factory (cells of another kind).
  void discardCells();
  // Widgets that scroll with the cells before and after them (the view manages them; null
  // removes). Along the axis they take their natural extent for the view's width.
  void setLeading(Gtk::Widget* widget);
  void setTrailing(Gtk::Widget* widget);

  // Moves the focused index (and scrolls it into view); the cell takes the focus when `grabFocus`.
  void focusIndex(std::size_t index, bool grabFocus = true);

  // The offset and the visible length along the axis, in logical px.
  double offset() const;
  double visibleExtent() const;
  double maxOffset() const;  // the largest offset
  void setOffset(double logical);

  std::size_t liveCells() const;  // the pool
  // The cell bound to an index, if any is.
  Gtk::Widget* cellAt(std::size_t index) const;
  // The bound indexes, in index order.
  std::vector<std::size_t> boundIndexes() const;
  RolagemSuaveDesktop& smoothScroll() { return *smoothScroll_; }
  VirtualGridView& view() { return *view_; }

 private:
  // Scrolls so that the cell of `index` starts `logicalOffset` from the view's start.
  void scrollToIndex(std::size_t index, double logicalOffset = 0);
  Glib::RefPtr<Gtk::Adjustment> axisAdjustment() const;
  std::size_t count() const;
  std::optional<std::size_t> focusedIndex() const;
  // Bind callbacks so far (tests; one per cell scrolled in).
  std::size_t bindCount() const;
  const GridGeometry& geometry() const;
  VirtualGridView* view_;
  std::unique_ptr<RolagemSuaveDesktop> smoothScroll_;
};

}  // namespace narvo::ui_kit
