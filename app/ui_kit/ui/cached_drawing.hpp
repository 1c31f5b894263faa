#pragma once
// A drawing made once per size and scale and copied on later frames, for hand-drawn parts that
// stay the same while something around them animates (a fade, a turning ring).
#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace narvo::ui_kit {

class CachedDrawing {
 public:
  // True when the drawing must be made again for a w x h box under `cr`'s scale (the zoom and
  // the display's): a new, empty surface is then ready for draw().
  bool stale(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) const;
  // Makes the drawing for a w x h box: `paint` draws into it in the box's own units.
  template <typename Paint>
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h, cairo_content_t content, Paint&& paint) {
    paint(start(cr, w, h, content));
  }
  // Copies the drawing to (0, 0) of `cr`, at `alpha`.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double alpha = 1) const;

 private:
  Cairo::RefPtr<Cairo::Context> start(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h, cairo_content_t content);

  Cairo::RefPtr<Cairo::Surface> surface_;
  int width_ = 0, height_ = 0;
  double scale_ = 0;
};

}  // namespace narvo::ui_kit
