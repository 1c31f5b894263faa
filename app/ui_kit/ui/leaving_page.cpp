#include "app/ui_kit/ui/leaving_page.hpp"

#include <sigc++/adaptors/track_obj.h>

#include <glibmm/main.h>

#include <algorithm>
#include <utility>

namespace narvo::ui_kit {

LeavingPage::LeavingPage(Cairo::RefPtr<Cairo::Surface> picture, int x, int y, int height, Curva curve, double slide,
                         int durationMs)
    : picture_(std::move(picture)), x_(x), y_(y), height_(height), curve_(curve), slide_(slide),
      durationMs_(std::max(1, durationMs)) {
  set_can_focus(false);
}

Cairo::RefPtr<Cairo::Surface> LeavingPage::snapshot(Gtk::Widget& page, Gtk::Widget& under) {
  auto window = page.get_window();
  const int w = page.get_allocated_width(), h = page.get_allocated_height();
  if (!window || !page.get_mapped() || w <= 0 || h <= 0) return {};
  // A change queued since the last frame is laid out first: the picture is the page as it is.
  if (GtkWidget* top = gtk_widget_get_toplevel(page.gobj()); GTK_IS_WINDOW(top)) gtk_container_check_resize(GTK_CONTAINER(top));
  cairo_surface_t* s = gdk_window_create_similar_surface(window->gobj(), CAIRO_CONTENT_COLOR_ALPHA,
                                                         page.get_allocated_width(), page.get_allocated_height());
  if (!s) return {};
  auto surface = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(s, true));
  auto cr = Cairo::Context::create(surface);
  // On the background the page is seen on, so it fades out as a whole, not only what it draws.
  under.get_style_context()->render_background(cr, 0, 0, page.get_allocated_width(), page.get_allocated_height());
  gtk_widget_draw(page.gobj(), cr->cobj());
  return surface;
}

void LeavingPage::start(std::function<void()> done) {
  // The reverse run of the entrance: its value goes from 1 to 0 through the curve.
  ticker_.start([this, done = std::move(done)](gint64 elapsed) {
    elapsedUs_ = elapsed;
    const double t = std::min(1.0, elapsed / (durationMs_ * 1000.0));
    opacity_ = t >= 1 ? 0.0 : curve_.transformar(1 - t);
    offset_ = (1 - opacity_) * slide_ * height_;
    queue_draw();
    if (t < 1) return true;
    // Outside the frame step: `done` may destroy this layer.
    Glib::signal_timeout().connect_once(sigc::track_obj(done, *this), 0);
    return false;
  });
}

bool LeavingPage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!picture_ || opacity_ <= 0) return true;
  cr->set_source(picture_, x_, y_ + offset_);
  cr->paint_with_alpha(opacity_);
  return true;
}

}  // namespace narvo::ui_kit
