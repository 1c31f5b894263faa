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
  explicit VirtualGridView(VirtualGridDefinition definicao);
  ~VirtualGridView() override;

  void setCount(std::size_t itens);
  std::size_t count() const { return items_; }
  void reload();
  void discardCells();
  void setLeading(Gtk::Widget* widget);
  void setTrailing(Gtk::Widget* widget);
  void scrollToIndex(std::size_t indice, double folga);
  void focusIndex(std::size_t indice, bool focar);
  std::optional<std::size_t> focusedIndex() const { return focus_; }
  double offset() const;
  double visibleExtent() const;
  double maxOffset() const;
  void setOffset(double logico);
  std::size_t liveCells() const { return cells_.size(); }
  Gtk::Widget* cellAt(std::size_t indice) const;
  std::vector<std::size_t> boundIndexes() const;
  std::size_t bindCount() const { return bindCount_; }
  const GridGeometry& geometry() const { return geometry_; }
  Glib::RefPtr<Gtk::Adjustment> axisAdjustment() const;

 protected:
  void forall_vfunc(gboolean incluirInternos, GtkCallback callback, gpointer dados) override;
  void on_add(Gtk::Widget* filho) override;
  void on_remove(Gtk::Widget* filho) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_focus(Gtk::DirectionType direcao) override;
  void on_set_focus_child(Gtk::Widget* filho) override;

 private:
  struct Cell {
    Gtk::Widget* widget;
    std::optional<std::size_t> index;
    // The size it was measured and allocated at for its binding (0 until then): a pure move
    // keeps it, so the cell is only placed again.
    int measuredWidth = 0, measuredHeight = 0;
  };
  void connectAdjustments();
  void replaceChild(Gtk::Widget*& lugar, Gtk::Widget* w);
  void configureAdjustment();
  void recompute();
  // Binds and places the cells for the offset; the overscan rows too when comAntecipadas, else
  // in an idle after the frame (the no-argument form: at once unless such an idle is pending).
  void place();
  void posicionar(bool comAntecipadas);
  void allocateChild(Gtk::Widget& w, double x, double y, double largura, double altura);
  // A cell: measured only when its binding or its size changed since it was last measured.
  void allocateCell(Cell& c, double x, double y, double largura, double altura);
  void forgetMeasurements();
  double extentOf(Gtk::Widget* w, double larguraLogica) const;
  bool horizontal() const { return definition_.axis == GridAxis::horizontal; }
  void moveFocus(std::size_t novo);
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
