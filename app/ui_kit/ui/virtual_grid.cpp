/*
 * Wraps the virtualised view in a scrolled window: the constructor builds and wires the parts, and
 * the other methods hand their call to the view, which holds the items, pool and offset.
 */
#include "app/ui_kit/ui/virtual_grid.hpp"

#include "app/ui_kit/ui/virtual_grid_view.hpp"

namespace narvo::ui_kit {

VirtualGrid::VirtualGrid(VirtualGridDefinition definition) {
  // Read before the move below, which leaves the definition's contents unspecified.
  bool h = definition.axis == GridAxis::horizontal;
  double factor = definition.speedFactor;
  view_ = Gtk::manage(new VirtualGridView(std::move(definition)));
  // A strip scrolls without a bar (its arrows and the wheel move it); a grid keeps its bar.
  set_policy(h ? Gtk::POLICY_EXTERNAL : Gtk::POLICY_NEVER, h ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  // The view is itself scrollable, so GTK adds no viewport and gives it this window's adjustments,
  // which it then follows.
  add(*view_);
  view_->show();
  smoothScroll_ = std::make_unique<RolagemSuaveDesktop>(*this, h ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                                                        factor);
}

// The glide was built on this window, so it ends while the window is still whole.
VirtualGrid::~VirtualGrid() { smoothScroll_.reset(); }

void VirtualGrid::setCount(std::size_t n) { view_->setCount(n); }
std::size_t VirtualGrid::count() const { return view_->count(); }
void VirtualGrid::reload() { view_->reload(); }
// Binds nothing itself: new cells are made at the allocation that the queued resize brings.
void VirtualGrid::discardCells() { view_->discardCells(); }
void VirtualGrid::setLeading(Gtk::Widget* w) { view_->setLeading(w); }
void VirtualGrid::setTrailing(Gtk::Widget* w) { view_->setTrailing(w); }
void VirtualGrid::scrollToIndex(std::size_t i, double offset) { view_->scrollToIndex(i, offset); }
void VirtualGrid::focusIndex(std::size_t i, bool grabFocus) { view_->focusIndex(i, grabFocus); }
std::optional<std::size_t> VirtualGrid::focusedIndex() const { return view_->focusedIndex(); }
double VirtualGrid::offset() const { return view_->offset(); }
double VirtualGrid::visibleExtent() const { return view_->visibleExtent(); }
double VirtualGrid::maxOffset() const { return view_->maxOffset(); }
// Clamped to 0..maxOffset(), then scaled: 200 at zoom 1.5 sets the adjustment to 300.
void VirtualGrid::setOffset(double v) { view_->setOffset(v); }
std::size_t VirtualGrid::liveCells() const { return view_->liveCells(); }
// Null when unbound; don't keep the pointer, as scrolling may bind the cell to another index.
Gtk::Widget* VirtualGrid::cellAt(std::size_t i) const { return view_->cellAt(i); }
std::vector<std::size_t> VirtualGrid::boundIndexes() const { return view_->boundIndexes(); }
std::size_t VirtualGrid::bindCount() const { return view_->bindCount(); }
const GridGeometry& VirtualGrid::geometry() const { return view_->geometry(); }
Glib::RefPtr<Gtk::Adjustment> VirtualGrid::axisAdjustment() const { return view_->axisAdjustment(); }

}  // namespace narvo::ui_kit
