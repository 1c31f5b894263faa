#pragma once
// The picture of a popped page, drawn over the page below while it leaves: it fades out on its
// curve and slides down by a share of its height. It takes no pointer input. Main thread only.
#include <gtkmm/drawingarea.h>

#include <functional>

#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace test {
struct LeavingPageTestAccess;
}

class LeavingPage : public Gtk::DrawingArea {
  friend struct test::LeavingPageTestAccess;

 public:
  // `picture` holds the page as last drawn, `x`/`y` where it stood in this widget.
  LeavingPage(Cairo::RefPtr<Cairo::Surface> picture, int x, int y, int height, Curva curve, double slide,
              int durationMs);

  // Runs the exit from the first frame after the layer is mapped; `done` once it ended.
  void start(std::function<void()> done);

  // Draws `page` over the background of `under` into a surface like its window's; none when it
  // cannot be drawn now.
  static Cairo::RefPtr<Cairo::Surface> snapshot(Gtk::Widget& page, Gtk::Widget& under);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Cairo::RefPtr<Cairo::Surface> picture_;
  int x_, y_, height_;
  Curva curve_;
  double slide_;
  int durationMs_;
  double opacity_ = 1;
  double offset_ = 0;       // px below its place
  gint64 elapsedUs_ = 0;    // of the exit, on the frame clock
  FrameTicker ticker_{*this};
};

}  // namespace narvo::ui_kit
