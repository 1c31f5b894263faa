#include "app/ui_kit/ui/blurred_image.hpp"

#include <gdkmm/general.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "app/core/async/worker_pool.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"

namespace narvo::ui_kit {
namespace {

// The blur runs on a picture this many times smaller than the box, so its sigma stays near this
// many pixels whatever the box size; the blurred result is smooth enough to be scaled back up.
constexpr double kReducedSigma = 12.0;
// The inner image fades its picture in; until that is over, its drawing is followed live.
constexpr gint64 kFadeWaitUs = 220000;

struct Reduction {
  int width = 1;
  int height = 1;
  double sigma = 0;
};

Reduction reductionFor(double w, double h, double sigma) {
  const double f = std::max(1.0, sigma / kReducedSigma);
  return {std::max(1, int(std::ceil(w / f))), std::max(1, int(std::ceil(h / f))), sigma / f};
}

// Small: a few detail pages' worth. Bounded by count only.
DecodedImageCache& blurCache() {
  static DecodedImageCache c;
  static const bool configured = (c.configure(12, std::numeric_limits<std::size_t>::max()), true);
  (void)configured;
  return c;
}

struct BlurRequest {
  PixbufRef source;
  int boxWidth = 0, boxHeight = 0;
  bool top = false;
  double sigma = 0;  // in box pixels
};

// Worker: the picture as the box shows it (cover, aligned), reduced, then blurred.
PixbufRef blurInBox(BlurRequest p) {
  const double iw = gdk_pixbuf_get_width(p.source.get());
  const double ih = gdk_pixbuf_get_height(p.source.get());
  const double w = p.boxWidth, h = p.boxHeight;
  const auto r = reductionFor(w, h, p.sigma);
  const double scale = std::max(w / iw, h / ih);
  const double x = (w - iw * scale) / 2;
  const double y = p.top ? 0 : (h - ih * scale) / 2;
  const double fx = r.width / w, fy = r.height / h;
  PixbufRef target = adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, gdk_pixbuf_get_has_alpha(p.source.get()), 8,
                                                r.width, r.height));
  if (!target) return nullptr;
  gdk_pixbuf_scale(p.source.get(), target.get(), 0, 0, r.width, r.height, x * fx, y * fy, scale * fx,
                   scale * fy, GDK_INTERP_BILINEAR);
  desfocarPixels(gdk_pixbuf_get_pixels(target.get()), r.width, r.height, gdk_pixbuf_get_rowstride(target.get()),
                 gdk_pixbuf_get_n_channels(target.get()), r.sigma);
  return target;
}

// Paints a reduced picture of sw x sh over the box, scaled back up. Pad so the scaled-up edges keep
// their colour instead of fading out.
void paintReduced(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, int sw, int sh, double opacity,
                  const std::function<void()>& setSource) {
  cr->save();
  cr->rectangle(0, 0, w, h);
  cr->clip();
  cr->scale(w / sw, h / sh);
  setSource();  // after the scale: the source takes the matrix in force when it is set
  auto pattern = cairo_get_source(cr->cobj());
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  cr->paint_with_alpha(opacity);
  cr->restore();
}

}  // namespace

BlurredImage::BlurredImage(ImageOptions options, double opacity, double sigma)
    : options_(options), opacity_(opacity), sigma_(sigma), image_(Gtk::manage(new ImagemDoConteudo(std::move(options)))) {
  set_visible_window(false);
  add(*image_);
  image_->show();
}

BlurredImage::~BlurredImage() {
  redraw_.disconnect();
}

void BlurredImage::clearCache() { blurCache().clear(); }

bool BlurredImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The inner image is never drawn directly: only through the blur.
  const double w = get_allocated_width(), h = get_allocated_height();
  if (w < 1 || h < 1) return true;
  const double sigma = core::scaled(sigma_);
  if (image_->estado() == ImageState::image) {
    const gint64 now = g_get_monotonic_time();
    if (imageArrivedAt_ == 0) {
      imageArrivedAt_ = now;
      redraw_ = Glib::signal_timeout().connect(
          [this] {
            queue_draw();
            return false;
          },
          kFadeWaitUs / 1000);
    }
    if (now - imageArrivedAt_ >= kFadeWaitUs && drawFromCache(cr, w, h, sigma)) return true;
  }
  drawBlurringNow(cr, w, h, sigma);
  return true;
}

void BlurredImage::drawBlurringNow(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                                      double sigma) {
  const auto r = reductionFor(w, h, sigma);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, r.width, r.height);
  {
    auto c = Cairo::Context::create(surface);
    c->scale(r.width / w, r.height / h);
    gtk_widget_draw(GTK_WIDGET(image_->gobj()), c->cobj());
  }
  surface->flush();
  desfocarPixels(surface->get_data(), r.width, r.height, surface->get_stride(), 4, r.sigma);
  surface->mark_dirty();
  paintReduced(cr, w, h, r.width, r.height, opacity_, [&] { cr->set_source(surface, 0, 0); });
}

bool BlurredImage::drawFromCache(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double sigma) {
  const std::string key = image_->urlPedida() + "@" + std::to_string(image_->larguraDeDecodificacao()) + "#" +
                          std::to_string(int(w)) + "x" + std::to_string(int(h)) + "~" +
                            std::to_string(int(std::lround(sigma * 10)));
  PixbufRef ready = blurCache().find(key);
  if (!ready) {
    requestBlur(key, sigma);
    drewCache_ = false;
    return false;
  }
  paintReduced(cr, w, h, gdk_pixbuf_get_width(ready.get()), gdk_pixbuf_get_height(ready.get()), opacity_,
               [&] { gdk_cairo_set_source_pixbuf(cr->cobj(), ready.get(), 0, 0); });
  drewCache_ = true;
  return true;
}

void BlurredImage::requestBlur(const std::string& key, double sigma) {
  if (!pendingKey_.empty()) return;  // one at a time; the next draw asks for what is still missing
  pendingKey_ = key;
  // The inner image's own decoded picture (same address and decode width): no second decode.
  core::detach(blur(key, image_->imagemDecodificada(), get_allocated_width(), get_allocated_height(), sigma,
                    lifetime_.token()),
               "ImagemDesfocada");
}

core::Task<void> BlurredImage::blur(std::string key, PixbufRef source, int w, int h, double sigma,
                                       core::LifetimeToken alive) {
  BlurRequest request;
  request.source = std::move(source);
  request.boxWidth = w;
  request.boxHeight = h;
  request.top = options_.alinhamento == ImageAlignment::topCenter;
  request.sigma = sigma;
  PixbufRef picture;
  bool failed = false;
  try {
    if (request.source) picture = co_await core::runInBackground(blurInBox, std::move(request));
  } catch (...) {
    failed = true;
  }
  if (!alive) co_return;
  if (picture) blurCache().put(key, picture);
  // After a failure the live blur keeps being drawn; no retry for this picture.
  pendingKey_ = (failed || !picture) ? std::string("falhou") : std::string();
  queue_draw();
}

}  // namespace narvo::ui_kit
