#include "app/ui_kit/ui/cached_drawing.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

namespace {

// How many of the target's units one user unit spans (the zoom the widget is drawn at).
double userScale(const Cairo::RefPtr<Cairo::Context>& cr) {
  double dx = 1, dy = 0;
  cr->user_to_device_distance(dx, dy);
  const double s = std::hypot(dx, dy);
  return s > 0 ? s : 1;
}

}  // namespace

bool CachedDrawing::stale(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) const {
  return !surface_ || width_ != w || height_ != h || std::abs(scale_ - userScale(cr)) > 1e-6;
}

Cairo::RefPtr<Cairo::Context> CachedDrawing::start(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h,
                                                   cairo_content_t content) {
  const double s = userScale(cr);
  cairo_surface_t* target = cr->get_target()->cobj();
  // Like the target (an X surface draws on the display server), with as many pixels as the box
  // covers there, so a zoomed copy is as sharp as drawing in place.
  const int pw = std::max(1, static_cast<int>(std::ceil(w * s))), ph = std::max(1, static_cast<int>(std::ceil(h * s)));
  cairo_surface_t* made = cairo_surface_create_similar(target, content, pw, ph);
  double dsx = 1, dsy = 1;
  cairo_surface_get_device_scale(made, &dsx, &dsy);
  cairo_surface_set_device_scale(made, dsx * s, dsy * s);
  surface_ = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(made, true));
  width_ = w;
  height_ = h;
  scale_ = s;
  return Cairo::Context::create(surface_);
}

void CachedDrawing::paint(const Cairo::RefPtr<Cairo::Context>& cr, double alpha) const {
  if (!surface_) return;
  cr->save();
  cr->rectangle(0, 0, width_, height_);
  cr->clip();
  cr->set_source(surface_, 0, 0);
  if (alpha >= 1)
    cr->paint();
  else
    cr->paint_with_alpha(alpha);
  cr->restore();
}

}  // namespace narvo::ui_kit
