#include "app/ui_kit/ui/virtual_grid_view.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/bin.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

// A cell inside a window of its own. Children of a widget without a window are placed in the
// window of the nearest ancestor that has one, so moving a card the usual way lays out its
// whole tree again at the new place; inside its own window the card keeps its allocation and a
// scroll only moves the window. The window also covers what the card draws past its box (the
// focus ring, a raised poster's shadow), and takes the pointer only over the box itself, so a
// neighbour's margin never hides a card from it.
class VirtualGridView::CellFrame : public Gtk::Bin {
 public:
  CellFrame() : Glib::ObjectBase("NarvoCelulaDaGrade") {
    set_has_window(true);
    set_redraw_on_allocate(false);  // the view draws itself again after every placement
  }

  // Places the card's box (the view's window coordinates); the frame reaches past it by the
  // card's overflow.
  void place(const Gtk::Allocation& box) {
    box_ = box;
    allocateAround();
    if (int need = overflow(); need > margin_) {
      margin_ = need;
      allocateAround();
    }
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (auto* c = get_child(); c && c->get_visible()) c->get_preferred_width(minimum, natural);
    minimum += 2 * margin_;
    natural += 2 * margin_;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (auto* c = get_child(); c && c->get_visible()) c->get_preferred_height(minimum, natural);
    minimum += 2 * margin_;
    natural += 2 * margin_;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (auto* c = get_child(); c && c->get_visible())
      c->get_preferred_height_for_width(std::max(1, width - 2 * margin_), minimum, natural);
    minimum += 2 * margin_;
    natural += 2 * margin_;
  }
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

  void on_size_allocate(Gtk::Allocation& a) override {
    set_allocation(a);
    if (window_) window_->move_resize(a.get_x(), a.get_y(), a.get_width(), a.get_height());
    // The same box at the same size is left alone by GTK: a moved card is not laid out again.
    if (auto* c = get_child(); c && c->get_visible()) {
      Gtk::Allocation inner(margin_, margin_, std::max(1, a.get_width() - 2 * margin_),
                            std::max(1, a.get_height() - 2 * margin_));
      c->size_allocate(inner);
    }
    shapeInput();
  }

  void on_realize() override {
    set_realized(true);
    auto a = get_allocation();
    GdkWindowAttr attr{};
    attr.x = a.get_x();
    attr.y = a.get_y();
    attr.width = std::max(1, a.get_width());
    attr.height = std::max(1, a.get_height());
    attr.window_type = GDK_WINDOW_CHILD;
    attr.wclass = GDK_INPUT_OUTPUT;
    attr.visual = gtk_widget_get_visual(GTK_WIDGET(gobj()));
    // No pointer events of its own: what the card leaves goes on to the view.
    attr.event_mask = GDK_EXPOSURE_MASK;
    window_ = Gdk::Window::create(get_parent_window(), &attr, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    set_window(window_);
    register_window(window_);
    shapedFor_ = {};
    shapeInput();
  }

  void on_unrealize() override {
    Gtk::Bin::on_unrealize();  // unregisters and destroys the window
    window_.reset();
  }

 private:
  void allocateAround() {
    int minimum = 0, natural = 0;
    // Asked first, as GTK wants of anything it allocates; answered from its cache on a move.
    get_preferred_width(minimum, natural);
    get_preferred_height_for_width(box_.get_width() + 2 * margin_, minimum, natural);
    Gtk::Allocation a(box_.get_x() - margin_, box_.get_y() - margin_, box_.get_width() + 2 * margin_,
                      box_.get_height() + 2 * margin_);
    size_allocate(a);
  }

  // How far the card's clip reaches past its box, on its widest side.
  int overflow() const {
    auto* c = get_child();
    if (!c || !c->get_visible()) return 0;
    const auto a = c->get_allocation(), k = c->get_clip();
    return std::max({0, a.get_x() - k.get_x(), a.get_y() - k.get_y(),
                     k.get_x() + k.get_width() - a.get_x() - a.get_width(),
                     k.get_y() + k.get_height() - a.get_y() - a.get_height()});
  }

  void shapeInput() {
    if (!window_) return;
    const std::array<int, 3> key{margin_, box_.get_width(), box_.get_height()};
    if (key == shapedFor_) return;
    shapedFor_ = key;
    const cairo_rectangle_int_t r{margin_, margin_, box_.get_width(), box_.get_height()};
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    gdk_window_input_shape_combine_region(window_->gobj(), region, 0, 0);
    cairo_region_destroy(region);
  }

  Gtk::Allocation box_;
  int margin_ = 0;
  std::array<int, 3> shapedFor_{};
  Glib::RefPtr<Gdk::Window> window_;
};

VirtualGridView::VirtualGridView(VirtualGridDefinition definition)
    : Glib::ObjectBase("NarvoVisaoDaGradeVirtual"), definition_(std::move(definition)) {
  set_has_window(true);
  set_can_focus(true);
  set_redraw_on_allocate(false);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  property_hadjustment().signal_changed().connect(sigc::mem_fun(*this, &VirtualGridView::connectAdjustments));
  property_vadjustment().signal_changed().connect(sigc::mem_fun(*this, &VirtualGridView::connectAdjustments));
}

VirtualGridView::~VirtualGridView() {
  overscanTicker_.stop();
  hChanged_.disconnect();
  vChanged_.disconnect();
}

void VirtualGridView::connectAdjustments() {
  hChanged_.disconnect();
  vChanged_.disconnect();
  hadjustment_ = get_hadjustment();
  vadjustment_ = get_vadjustment();
  if (hadjustment_) hChanged_ = hadjustment_->signal_value_changed().connect([this] { if (horizontal()) place(false); });
  if (vadjustment_) vChanged_ = vadjustment_->signal_value_changed().connect([this] { if (!horizontal()) place(false); });
  configureAdjustment();
}

Glib::RefPtr<Gtk::Adjustment> VirtualGridView::axisAdjustment() const { return horizontal() ? hadjustment_ : vadjustment_; }

double VirtualGridView::offset() const {
  auto a = axisAdjustment();
  return a ? a->get_value() / core::currentUiScale() : 0.0;
}

double VirtualGridView::visibleExtent() const { return horizontal() ? logicalWidth_ : logicalHeight_; }

double VirtualGridView::maxOffset() const {
  return std::max(0.0, geometry_.extent() - visibleExtent());
}

void VirtualGridView::setOffset(double logical) {
  if (auto a = axisAdjustment())
    a->set_value(std::clamp(logical, 0.0, maxOffset()) * core::currentUiScale());
}

void VirtualGridView::configureAdjustment() {
  double s = core::currentUiScale();
  auto eixo = axisAdjustment();
  auto cross = horizontal() ? vadjustment_ : hadjustment_;
  double visible = visibleExtent() * s;
  double total = std::max(geometry_.extent() * s, visible);
  if (eixo) {
    double v = std::clamp(eixo->get_value(), 0.0, std::max(0.0, total - visible));
    eixo->configure(v, 0, total, 40 * s, std::max(1.0, visible * 0.9), visible);
  }
  if (cross) {
    double c = (horizontal() ? logicalHeight_ : logicalWidth_) * s;
    cross->configure(0, 0, c, 1, c, c);
  }
}

void VirtualGridView::setCount(std::size_t n) {
  items_ = n;
  if (focus_ && *focus_ >= n) focus_ = n ? std::optional<std::size_t>(n - 1) : std::nullopt;
  reload();
}

void VirtualGridView::reload() {
  for (auto& c : cells_) c.index.reset();
  forgetMeasurements();
  recompute();
  configureAdjustment();
  // The rows in view first; the overscan after the frame, so a new list's first paint waits
  // for no card nobody sees yet.
  place(false);
  queue_resize();
}

void VirtualGridView::discardCells() {
  if (auto* f = get_focus_child(); f && f != leading_ && f != trailing_) grab_focus();
  auto stale = std::move(cells_);
  cells_.clear();
  for (auto& c : stale) release(c);
  queue_resize();
}

void VirtualGridView::release(Cell& c) {
  // The cell goes first, as a whole: a frame that went with its cell inside would destroy the
  // cell's parts before the cell, and a cell's animations still point at those. A managed
  // widget taken out of its container is the taker's to delete.
  c.frame->remove();
  delete c.widget;
  c.frame->unparent();  // managed: it ends with its parent's reference
}

void VirtualGridView::replaceChild(Gtk::Widget*& slot, Gtk::Widget* w) {
  if (slot == w) return;
  if (slot) {
    slot->set_child_visible(true);  // unmapped while far from the window: not so elsewhere
    slot->unparent();
  }
  slot = w;
  if (w) {
    w->set_parent(*this);
    w->show();
  }
  queue_resize();
}

void VirtualGridView::setLeading(Gtk::Widget* w) { replaceChild(leading_, w); }

void VirtualGridView::setTrailing(Gtk::Widget* w) { replaceChild(trailing_, w); }

void VirtualGridView::scrollToIndex(std::size_t index, double offset) {
  recompute();
  configureAdjustment();
  setOffset(geometry_.offsetToIndex(index, offset, visibleExtent()));
  place();
}

void VirtualGridView::focusIndex(std::size_t index, bool grabFocus) {
  if (items_ == 0) return;
  focus_ = std::min(index, items_ - 1);
  setOffset(geometry_.offsetToShow(*focus_, offset(), visibleExtent()));
  if (grabFocus) focusPending_ = true;
  place();
}

void VirtualGridView::moveFocus(std::size_t next) { focusIndex(next, true); }

Gtk::Widget* VirtualGridView::cellAt(std::size_t index) const {
  for (auto& c : cells_)
    if (c.index == index) return c.widget;
  return nullptr;
}

std::vector<std::size_t> VirtualGridView::boundIndexes() const {
  std::vector<std::size_t> r;
  for (auto& c : cells_)
    if (c.index) r.push_back(*c.index);
  std::sort(r.begin(), r.end());
  return r;
}

double VirtualGridView::extentOf(Gtk::Widget* w, double logicalWidth) const {
  if (!w || !w->get_visible()) return 0;
  double s = core::currentUiScale();
  int minimum = 0, natural = 0;
  if (horizontal()) {
    w->get_preferred_width(minimum, natural);
  } else {
    w->get_preferred_height_for_width(std::max(1, int(std::lround(logicalWidth * s))), minimum, natural);
  }
  return natural / s;
}

void VirtualGridView::recompute() {
  auto a = get_allocation();
  double s = core::currentUiScale();
  logicalWidth_ = std::max(1, a.get_width()) / s;
  logicalHeight_ = std::max(1, a.get_height()) / s;
  VirtualGridLayout layout = definition_.layout ? definition_.layout(logicalWidth_) : VirtualGridLayout{};
  layout.axis = definition_.axis;
  leadingExtent_ = extentOf(leading_, logicalWidth_);
  trailingExtent_ = extentOf(trailing_, logicalWidth_);
  geometry_ = GridGeometry(layout, items_, leadingExtent_, trailingExtent_);
}

int VirtualGridView::withinBound(double px) {
  // Every child sits within a few screens of the window; anything further is a placement fault,
  // and is kept well inside what cairo can draw.
  if (std::abs(px) > kAllocationBound) {
    g_critical("virtual view: a child placed at %.0f px, past the bound of %d px", px, kAllocationBound);
    return px < 0 ? -kAllocationBound : kAllocationBound;
  }
  return int(std::lround(px));
}

void VirtualGridView::allocateChild(Gtk::Widget& w, double x, double y, double width, double height) {
  double s = core::currentUiScale();
  int minimum = 0, natural = 0;
  w.get_preferred_width(minimum, natural);
  // Never below the child's minimum: GTK rejects it (a view still 1 px wide before its first
  // real allocation).
  int lw = std::max({1, minimum, int(std::lround(width * s))});
  w.get_preferred_height_for_width(lw, minimum, natural);
  // Positions are rounded once, from the logical offset, so cells never drift apart.
  Gtk::Allocation a(withinBound(x * s), withinBound(y * s), lw, std::max(1, int(std::lround(height * s))));
  w.size_allocate(a);
}

void VirtualGridView::placeEnd(Gtk::Widget* w, std::optional<double> at, double parked, double extent) {
  if (!w || !w->get_visible()) return;
  if (!at && get_focus_child() == w) at = parked;
  if (w->get_child_visible() != at.has_value()) w->set_child_visible(at.has_value());
  if (!at) return;
  if (horizontal()) allocateChild(*w, *at, 0, extent, logicalHeight_);
  else allocateChild(*w, 0, *at, logicalWidth_, extent);
}

void VirtualGridView::allocateCell(Cell& c, double x, double y, double width, double height) {
  const double s = core::currentUiScale();
  const int lw = std::max(1, int(std::lround(width * s)));
  const int lh = std::max(1, int(std::lround(height * s)));
  const int px = withinBound(x * s), py = withinBound(y * s);
  // Cell sizes come from the layout alone: a scroll moves a measured cell without asking it
  // again (its labels are not shaped anew).
  if (c.measuredWidth == lw && c.measuredHeight == lh) {
    c.frame->place(Gtk::Allocation(px, py, c.widget->get_allocated_width(), lh));
    return;
  }
  int minimum = 0, natural = 0;
  c.widget->get_preferred_width(minimum, natural);
  // Never below the cell's minimum: GTK rejects it (a view still 1 px wide before its first
  // real allocation).
  const int w = std::max({1, minimum, lw});
  c.widget->get_preferred_height_for_width(w, minimum, natural);
  c.frame->place(Gtk::Allocation(px, py, w, lh));
  c.measuredWidth = lw;
  c.measuredHeight = lh;
}

void VirtualGridView::forgetMeasurements() {
  for (auto& c : cells_) c.measuredWidth = c.measuredHeight = 0;
}

void VirtualGridView::place() { place(!overscanTicker_.running()); }

void VirtualGridView::place(bool withOverscan) {
  if (placing_) return;
  placing_ = true;
  const double off = offset(), visible = visibleExtent();
  const IndexRange range = geometry_.visibleRange(off, visible, definition_.rowsBehind, definition_.rowsAhead);
  const IndexRange shownRange = geometry_.visibleRange(off, visible);

  // The cells whose index left the range go back to the pool; a focused one hands the focus to
  // the view first, so its ring never shows on the item it is bound to next.
  std::vector<std::size_t> freeCells;
  std::vector<bool> taken(range.empty() ? 0 : range.end - range.start, false);
  for (std::size_t k = 0; k < cells_.size(); ++k) {
    auto& c = cells_[k];
    if (c.index && range.contains(*c.index)) {
      taken[*c.index - range.start] = true;
      continue;
    }
    if (get_focus_child() == c.frame) grab_focus();
    c.index.reset();
    freeCells.push_back(k);
  }
  // While scrolling, only the rows in view are bound at once; the overscan follows once the
  // frame is drawn, so a frame never pays for rows nobody sees yet.
  bool missing = false;
  std::size_t nextFree = 0;
  for (std::size_t i = range.start; i < range.end; ++i) {
    if (taken[i - range.start]) continue;
    if (!withOverscan && !shownRange.contains(i)) {
      missing = true;
      continue;
    }
    std::size_t k;
    if (nextFree < freeCells.size()) {
      k = freeCells[nextFree++];
    } else {
      Gtk::Widget* w = definition_.factory ? definition_.factory() : nullptr;
      if (!w) break;
      auto* frame = Gtk::manage(new CellFrame());
      frame->add(*w);
      w->show();
      frame->set_parent(*this);
      frame->show();
      cells_.push_back({frame, w, std::nullopt});
      k = cells_.size() - 1;
    }
    auto& c = cells_[k];
    c.index = i;
    c.measuredWidth = c.measuredHeight = 0;
    if (definition_.bind) definition_.bind(*c.widget, i);
    ++bindCount_;
    c.frame->set_child_visible(true);
  }
  // Parked cells are unmapped: their picture requests are cancelled.
  for (; nextFree < freeCells.size(); ++nextFree) cells_[freeCells[nextFree]].frame->set_child_visible(false);
  // The rest after the frame, on its tick: an idle below the redraws would wait as long as slow
  // frames keep coming, and the cells would stay unbound.
  // While the offset moves further in a frame than the overscan reaches, rows bound ahead would
  // be gone before they were seen: the overscan waits until the scroll slows down or stops.
  if (missing && !overscanTicker_.running()) {
    offsetAtTick_ = off;
    overscanTicker_.start([this](gint64 elapsedUs) {
      const double now = offset();
      const double jump = std::abs(now - offsetAtTick_);
      offsetAtTick_ = now;
      if (elapsedUs == 0) return true;
      if (jump > geometry_.step() * double(std::max<std::size_t>(1, definition_.rowsAhead))) return true;
      overscanTicker_.stop();
      place(true);
      return false;
    });
  }
  else if (!missing && withOverscan)
    overscanTicker_.stop();

  const bool h = horizontal();
  for (auto& c : cells_) {
    if (!c.index) continue;
    auto r = geometry_.cell(*c.index);
    if (h) allocateCell(c, r.x - off, r.y, r.width, r.height);
    else allocateCell(c, r.x, r.y - off, r.width, r.height);
  }
  // Far down a long list the header and the end box lie millions of pixels away: past what
  // cairo's paths hold, and GTK repaints a child's old and new place on every move. They are
  // placed only near the window; further away they are unmapped, or parked just outside the
  // window while they hold the focus, so typed text still lands in them.
  const double slack = visible;
  placeEnd(leading_, geometry_.leadingPosition(off, visible, slack), -leadingExtent_ - slack, leadingExtent_);
  placeEnd(trailing_, geometry_.trailingPosition(off, visible, slack), visible + slack, trailingExtent_);
  placing_ = false;
  if (focusPending_ || has_focus()) focusCellOfIndex();
  queue_draw();
}

void VirtualGridView::focusCellOfIndex() {
  if (!focus_) return;
  auto* w = cellAt(*focus_);
  if (!w || !get_mapped()) return;
  bool pending = focusPending_;
  focusPending_ = false;
  if (pending || has_focus()) w->grab_focus();
}

void VirtualGridView::on_set_focus_child(Gtk::Widget* child) {
  Gtk::Container::on_set_focus_child(child);
  if (!child || child == leading_ || child == trailing_) return;
  for (auto& c : cells_)
    if (c.frame == child && c.index) focus_ = c.index;
}

void VirtualGridView::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // Copies first: a callback may remove the child it is given.
  std::vector<Gtk::Widget*> filhos;
  filhos.reserve(cells_.size() + 2);
  if (leading_) filhos.push_back(leading_);
  for (auto& c : cells_) filhos.push_back(c.frame);
  if (trailing_) filhos.push_back(trailing_);
  for (auto* w : filhos) callback(w->gobj(), data);
}

void VirtualGridView::on_add(Gtk::Widget* child) {
  // Cells come from the factory; add() puts a widget after the cells.
  setTrailing(child);
}

void VirtualGridView::on_remove(Gtk::Widget* child) {
  if (child == leading_) leading_ = nullptr;
  else if (child == trailing_) trailing_ = nullptr;
  else {
    auto it = std::find_if(cells_.begin(), cells_.end(), [&](const Cell& c) { return c.frame == child; });
    if (it == cells_.end()) return;
    Cell c = *it;
    cells_.erase(it);
    const bool visible = c.frame->get_visible();
    release(c);
    if (visible && get_visible()) queue_resize();
    return;
  }
  bool visible = child->get_visible();
  child->set_child_visible(true);
  child->unparent();
  if (visible && get_visible()) queue_resize();
}

GType VirtualGridView::child_type_vfunc() const { return GTK_TYPE_WIDGET; }

Gtk::SizeRequestMode VirtualGridView::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void VirtualGridView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = core::scaledPx(horizontal() ? 400 : 600);
}

void VirtualGridView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  // A strip is as high as its cells and padding; a grid takes what its page gives it.
  natural = horizontal() ? core::scaledPx(geometry_.layout().topMargin + geometry_.layout().cellHeight)
                         : core::scaledPx(400);
}

void VirtualGridView::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void VirtualGridView::on_size_allocate(Gtk::Allocation& a) {
  const auto before = get_allocation();
  set_allocation(a);
  if (window_) window_->move_resize(a.get_x(), a.get_y(), a.get_width(), a.get_height());
  // Only another size measures every cell again. The same size comes back whenever a cell's
  // text changes (a label queues a resize up to the window): newly bound cells are measured
  // anyway, and a measured cell's size comes from the layout, its children laid out again by
  // its own allocation.
  if (before.get_width() != a.get_width() || before.get_height() != a.get_height()) forgetMeasurements();
  recompute();
  configureAdjustment();
  place();
}

void VirtualGridView::on_realize() {
  set_realized(true);
  auto a = get_allocation();
  GdkWindowAttr attr{};
  attr.x = a.get_x();
  attr.y = a.get_y();
  attr.width = a.get_width();
  attr.height = a.get_height();
  attr.window_type = GDK_WINDOW_CHILD;
  attr.wclass = GDK_INPUT_OUTPUT;
  attr.visual = gtk_widget_get_visual(GTK_WIDGET(Gtk::Container::gobj()));
  attr.event_mask = get_events() | GDK_EXPOSURE_MASK;
  window_ = Gdk::Window::create(get_parent_window(), &attr, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  set_window(window_);
  register_window(window_);
}

void VirtualGridView::on_unrealize() {
  Gtk::Container::on_unrealize();  // unregisters and destroys the window
  window_.reset();
}

void VirtualGridView::on_map() {
  Gtk::Container::on_map();
  if (focusPending_) focusCellOfIndex();
}

bool VirtualGridView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  return Gtk::Container::on_draw(cr);
}

bool VirtualGridView::on_key_press_event(GdkEventKey* ev) {
  if (ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  if (items_ == 0) return false;
  // Keys from the leading or trailing widgets are theirs.
  auto* child = get_focus_child();
  if (child && (child == leading_ || child == trailing_)) return false;
  std::size_t current = focus_.value_or(geometry_.visibleRange(offset(), visibleExtent()).start);
  const bool h = horizontal();
  std::optional<std::size_t> next;
  switch (ev->keyval) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left:
      if (current == 0 || (!h && current % geometry_.columns() == 0)) return false;
      next = geometry_.nextInRow(current, -1);
      break;
    case GDK_KEY_Right: case GDK_KEY_KP_Right:
      if (current + 1 >= items_ || (!h && (current + 1) % geometry_.columns() == 0)) return false;
      next = geometry_.nextInRow(current, +1);
      break;
    case GDK_KEY_Up: case GDK_KEY_KP_Up:
      if (h || current < std::size_t(geometry_.columns())) return false;
      next = geometry_.nextInColumn(current, -1);
      break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down:
      if (h || current / geometry_.columns() + 1 >= geometry_.rows()) return false;
      next = geometry_.nextInColumn(current, +1);
      break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: next = geometry_.nextByPage(current, -1, visibleExtent()); break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: next = geometry_.nextByPage(current, +1, visibleExtent()); break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: next = 0; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: next = items_ - 1; break;
    default: return false;
  }
  moveFocus(*next);
  return true;
}

bool VirtualGridView::on_focus(Gtk::DirectionType direction) {
  const bool tab = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_TAB_BACKWARD;
  const bool backwards = direction == Gtk::DIR_TAB_BACKWARD || direction == Gtk::DIR_UP || direction == Gtk::DIR_LEFT;
  auto* child = get_focus_child();
  enum Part { none = -1, start = 0, grid = 1, end = 2 };
  Part current = none;
  if (child && child == leading_) current = start;
  else if (child && child == trailing_) current = end;
  else if (child || has_focus()) current = grid;

  auto tryPart = [&](Part p) -> bool {
    if (p == start) return leading_ && leading_->get_visible() && leading_->child_focus(direction);
    if (p == end) return trailing_ && trailing_->get_visible() && trailing_->child_focus(direction);
    if (items_ == 0) return false;
    if (!focus_) focus_ = geometry_.visibleRange(offset(), visibleExtent()).start;
    focusIndex(*focus_, true);
    if (auto* w = cellAt(*focus_)) {
      if (!w->has_focus()) w->grab_focus();
      return true;
    }
    grab_focus();
    return true;
  };
  // Inside the leading or trailing widget: it moves first.
  if (current == start || current == end) {
    if (tryPart(current)) return true;
  } else if (current == grid && !tab) {
    // Arrows at the grid's edge: only upwards into the leading widget, downwards into the end.
    if (backwards) return direction == Gtk::DIR_UP && tryPart(start);
    return direction == Gtk::DIR_DOWN && tryPart(end);
  }
  int step = backwards ? -1 : +1;
  int from = current == none ? (backwards ? 3 : -1) : int(current);
  for (int p = from + step; p >= 0 && p <= 2; p += step)
    if (tryPart(Part(p))) return true;
  return false;
}

}  // namespace narvo::ui_kit
