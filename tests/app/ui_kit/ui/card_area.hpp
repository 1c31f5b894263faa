#pragma once
// Where a vertical virtual grid shows its cards on the screen, and how many colours are drawn
// there: a frame that drew no card leaves that area one colour.
#include <gtk/gtk.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstddef>
#include <functional>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/virtual_grid_view.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/xtest_pointer.hpp"

namespace narvo::ui_kit::test {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The view's band between the leading widget's end and the trailing widget's start at the
// current offset, in root-window coordinates; empty while the view has no window.
inline ScreenRect cardArea(VirtualGridView& view) {
  auto window = view.get_window();
  if (!window || view.count() == 0) return {};
  const auto& g = view.geometry();
  const double s = core::currentUiScale(), off = view.offset(), visible = view.visibleExtent();
  const double top = std::clamp(g.cell(0).y - off, 0.0, visible);
  const double bottom = std::clamp(g.trailingStart() - off, 0.0, visible);
  int ox = 0, oy = 0;
  window->get_origin(ox, oy);
  return {ox, oy + int(top * s), view.get_allocated_width(), int((bottom - top) * s)};
}

// The distinct colours of the card area as the screen shows it now (up to 64).
inline std::size_t cardAreaColours(VirtualGridView& view) {
  const ScreenRect r = cardArea(view);
  return narvo::test::screenColours(r.x, r.y, r.width, r.height);
}

// The distinct colours down the middle of the first two card columns, within the card area: a
// few pixels wide, cheap enough to read after every frame. A frame without cards leaves them
// one colour; cards give a poster and text in every row.
inline std::size_t cardColumnColours(VirtualGridView& view) {
  const ScreenRect area = cardArea(view);
  if (area.height <= 0) return 0;
  const auto& g = view.geometry();
  const double s = core::currentUiScale();
  std::size_t most = 0;
  for (std::size_t col = 0; col < std::min<std::size_t>(2, std::size_t(g.columns())); ++col) {
    const auto cell = g.cell(col);
    const int x = area.x + int((cell.x + cell.width / 2) * s) - 2;
    most = std::max(most, narvo::test::screenColours(x, area.y, 5, area.height));
  }
  return most;
}

// Where a widget's point (x, y) is on the screen.
inline bool onScreen(Gtk::Widget& w, int x, int y, int& sx, int& sy) {
  auto* top = w.get_toplevel();
  if (!top || !top->get_window()) return false;
  int tx = 0, ty = 0, ox = 0, oy = 0;
  if (!w.translate_coordinates(*top, x, y, tx, ty)) return false;
  top->get_window()->get_origin(ox, oy);
  sx = ox + tx, sy = oy + ty;
  return true;
}

// Drags the vertical scroll bar's thumb with the pointer so that it ends at `fraction` of its
// travel (0 top, 1 bottom), in `steps` moves; `run` lets the loop answer for that many ms.
inline bool dragScrollBar(Gtk::ScrolledWindow& scrolled, double fraction, narvo::test::XTestPointer& pointer,
                          const std::function<void(int)>& run, int steps = 8) {
  auto* bar = scrolled.get_vscrollbar();
  if (!bar || !bar->get_mapped()) return false;
  const int x = bar->get_allocated_width() / 2;
  int sx = 0, sy = 0;
  // An overlay bar grows to its full width under the pointer.
  if (!onScreen(*bar, x, bar->get_allocated_height() / 2, sx, sy)) return false;
  pointer.move(sx, sy);
  run(400);
  int start = 0, end = 0;
  gtk_range_get_slider_range(GTK_RANGE(bar->gobj()), &start, &end);
  const int length = bar->get_allocated_height(), thumb = std::max(1, end - start);
  const double from = (start + end) / 2.0, to = thumb / 2.0 + fraction * (length - thumb);
  if (!onScreen(*bar, x, int(from), sx, sy)) return false;
  pointer.move(sx, sy);
  run(50);
  pointer.press(1);
  run(50);
  for (int k = 1; k <= steps; ++k) {
    // The ends a little past the travel: the thumb stops there.
    const int past = k < steps ? 0 : fraction >= 1 ? thumb : fraction <= 0 ? -thumb : 0;
    onScreen(*bar, x, int(from + (to - from) * k / steps) + past, sx, sy);
    pointer.move(sx, sy);
    run(30);
  }
  pointer.release(1);
  run(100);
  return true;
}

}  // namespace narvo::ui_kit::test
