#pragma once
// What the tests read of VirtualGrid: test support, outside the product class.
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::ui_kit::test {

struct VirtualGridTestAccess {
  // Scrolls so that the cell of `index` starts `logicalOffset` from the view's start.
  static void scrollToIndex(VirtualGrid& t, std::size_t index, double logicalOffset = 0) {
    t.scrollToIndex(index, logicalOffset);
  }
  // The adjustment along the axis (a benchmark drives the scroll through it).
  static Glib::RefPtr<Gtk::Adjustment> axisAdjustment(const VirtualGrid& t) { return t.axisAdjustment(); }
  static std::size_t count(const VirtualGrid& t) { return t.count(); }
  static std::optional<std::size_t> focusedIndex(const VirtualGrid& t) { return t.focusedIndex(); }
  // Bind callbacks so far (tests; one per cell scrolled in).
  static std::size_t bindings(const VirtualGrid& t) { return t.bindCount(); }
  static const GridGeometry& geometry(const VirtualGrid& t) { return t.geometry(); }
};

}  // namespace narvo::ui_kit::test
