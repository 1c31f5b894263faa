#pragma once
#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/scrollable.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/ui_kit/grid_geometry.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::ui_kit {

// The scrollable inner view. Interfaces before the object: glibmm then hands the scrollable
// properties to the custom type when it registers it.
class VirtualGridView : public Gtk::Scrollable, public Gtk::Container {
 public:
  // No child is ever allocated further than this from the view's origin, in device pixels.
  static constexpr int kAllocationBound = 1 << 20;

  explicit VirtualGridView(VirtualGridDefinition definition);
  ~VirtualGridView() override;

  void setCount(std::size_t count);
  std::size_t count() const { return items_; }
  void reload();
  void discardCells();
  void setLeading(Gtk::Widget* widget);
  void setTrailing(Gtk::Widget* widget);
  void scrollToIndex(std::size_t index, double offset);
  void focusIndex(std::size_t index, bool grabFocus);
  std::optional<std::size_t> focusedIndex() const { return focus_; }
  double offset() const;
  double visibleExtent() const;
  double maxOffset() const;
  void setOffset(double logical);
  std::size_t liveCells() const { return cells_.size(); }
  Gtk::Widget* cellAt(std::size_t index) const;
  std::vector<std::size_t> boundIndexes() const;
  std::size_t bindCount() const { return bindCount_; }
  const GridGeometry& geometry() const { return geometry_; }
  Glib::RefPtr<Gtk::Adjustment> axisAdjustment() const;

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_focus(Gtk::DirectionType direction) override;
  void on_set_focus_child(Gtk::Widget* child) override;

 private:
  class CellFrame;
  struct Cell {
    CellFrame* frame;     // the view's child: the cell's own window, so a scroll only moves it
    Gtk::Widget* widget;  // what the factory made, inside the frame
    std::optional<std::size_t> index;
    // The size it was measured and allocated at for its binding (0 until then): a pure move
    // keeps it, so the cell is only placed again.
    int measuredWidth = 0, measuredHeight = 0;
  };
  void connectAdjustments();
  void replaceChild(Gtk::Widget*& slot, Gtk::Widget* w);
  void release(Cell& c);
  void configureAdjustment();
  void recompute();
  // Binds and places the cells for the offset; the overscan rows too when withOverscan, else
  // in an idle after the frame (the no-argument form: at once unless such an idle is pending).
  void place();
  void place(bool withOverscan);
  // The leading or trailing widget at `at` along the axis, or unmapped when it has no place.
  void placeEnd(Gtk::Widget* w, std::optional<double> at, double parked, double extent);
  void allocateChild(Gtk::Widget& w, double x, double y, double width, double height);
  // A device-pixel coordinate of a child, rounded; one past the bound is reported and clamped.
  static int withinBound(double px);
  // A cell: measured only when its binding or its size changed since it was last measured.
  void allocateCell(Cell& c, double x, double y, double width, double height);
  void forgetMeasurements();
  double extentOf(Gtk::Widget* w, double logicalWidth) const;
  bool horizontal() const { return definition_.axis == GridAxis::horizontal; }
  void moveFocus(std::size_t next);
  void focusCellOfIndex();

  VirtualGridDefinition definition_;
  std::size_t items_ = 0;
  std::vector<Cell> cells_;
  Gtk::Widget* leading_ = nullptr;
  Gtk::Widget* trailing_ = nullptr;
  GridGeometry geometry_{VirtualGridLayout{}, 0};
  double logicalWidth_ = 0, logicalHeight_ = 0;
  double leadingExtent_ = 0, trailingExtent_ = 0;
  std::optional<std::size_t> focus_;
  bool focusPending_ = false;
  bool placing_ = false;
  double offsetAtTick_ = 0;  // the offset at the overscan's last tick
  std::size_t bindCount_ = 0;
  Glib::RefPtr<Gdk::Window> window_;
  Glib::RefPtr<Gtk::Adjustment> hadjustment_, vadjustment_;
  sigc::connection hChanged_, vChanged_;
  FrameTicker overscanTicker_{*this};
};

}  // namespace narvo::ui_kit
