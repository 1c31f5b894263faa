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
constexpr double kSigmaReduzido = 12.0;
// The inner image fades its picture in; until that is over, its drawing is followed live.
constexpr gint64 kEsperaDoFadeUs = 220000;

struct Reducao {
  int largura = 1;
  int altura = 1;
  double sigma = 0;
};

Reducao reducaoPara(double w, double h, double sigma) {
  const double f = std::max(1.0, sigma / kSigmaReduzido);
  return {std::max(1, int(std::ceil(w / f))), std::max(1, int(std::ceil(h / f))), sigma / f};
}

// Small: a few detail pages' worth. Bounded by count only.
DecodedImageCache& cacheDeDesfoques() {
  static DecodedImageCache c;
  static const bool configurado = (c.configure(12, std::numeric_limits<std::size_t>::max()), true);
  (void)configurado;
  return c;
}

struct BlurRequest {
  PixbufRef origem;
  int larguraDaCaixa = 0, alturaDaCaixa = 0;
  bool topo = false;
  double sigma = 0;  // in box pixels
};

// Worker: the picture as the box shows it (cover, aligned), reduced, then blurred.
PixbufRef desfocarNaCaixa(BlurRequest p) {
  const double iw = gdk_pixbuf_get_width(p.origem.get());
  const double ih = gdk_pixbuf_get_height(p.origem.get());
  const double w = p.larguraDaCaixa, h = p.alturaDaCaixa;
  const auto r = reducaoPara(w, h, p.sigma);
  const double escala = std::max(w / iw, h / ih);
  const double x = (w - iw * escala) / 2;
  const double y = p.topo ? 0 : (h - ih * escala) / 2;
  const double fx = r.largura / w, fy = r.altura / h;
  PixbufRef destino = adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, gdk_pixbuf_get_has_alpha(p.origem.get()), 8,
                                                 r.largura, r.altura));
  if (!destino) return nullptr;
  gdk_pixbuf_scale(p.origem.get(), destino.get(), 0, 0, r.largura, r.altura, x * fx, y * fy, escala * fx,
                   escala * fy, GDK_INTERP_BILINEAR);
  desfocarPixels(gdk_pixbuf_get_pixels(destino.get()), r.largura, r.altura, gdk_pixbuf_get_rowstride(destino.get()),
                 gdk_pixbuf_get_n_channels(destino.get()), r.sigma);
  return destino;
}

// Paints a reduced picture of sw x sh over the box, scaled back up. Pad so the scaled-up edges keep
// their colour instead of fading out.
void pintarReduzida(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, int sw, int sh, double opacidade,
                    const std::function<void()>& definirFonte) {
  cr->save();
  cr->rectangle(0, 0, w, h);
  cr->clip();
  cr->scale(w / sw, h / sh);
  definirFonte();  // after the scale: the source takes the matrix in force when it is set
  auto padrao = cairo_get_source(cr->cobj());
  cairo_pattern_set_extend(padrao, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(padrao, CAIRO_FILTER_BILINEAR);
  cr->paint_with_alpha(opacidade);
  cr->restore();
}

}  // namespace

BlurredImage::BlurredImage(ImageOptions opcoes, double opacidade, double sigma)
    : options_(opcoes), opacity_(opacidade), sigma_(sigma), image_(Gtk::manage(new ImagemDoConteudo(std::move(opcoes)))) {
  set_visible_window(false);
  add(*image_);
  image_->show();
}

BlurredImage::~BlurredImage() {
  redraw_.disconnect();
}

void BlurredImage::clearCache() { cacheDeDesfoques().clear(); }

bool BlurredImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The inner image is never drawn directly: only through the blur.
  const double w = get_allocated_width(), h = get_allocated_height();
  if (w < 1 || h < 1) return true;
  const double sigma = core::scaled(sigma_);
  if (image_->estado() == ImageState::image) {
    const gint64 agora = g_get_monotonic_time();
    if (imageArrivedAt_ == 0) {
      imageArrivedAt_ = agora;
      redraw_ = Glib::signal_timeout().connect(
          [this] {
            queue_draw();
            return false;
          },
          kEsperaDoFadeUs / 1000);
    }
    if (agora - imageArrivedAt_ >= kEsperaDoFadeUs && drawFromCache(cr, w, h, sigma)) return true;
  }
  drawBlurringNow(cr, w, h, sigma);
  return true;
}

void BlurredImage::drawBlurringNow(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                                              double sigma) {
  const auto r = reducaoPara(w, h, sigma);
  auto superficie = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, r.largura, r.altura);
  {
    auto c = Cairo::Context::create(superficie);
    c->scale(r.largura / w, r.altura / h);
    gtk_widget_draw(GTK_WIDGET(image_->gobj()), c->cobj());
  }
  superficie->flush();
  desfocarPixels(superficie->get_data(), r.largura, r.altura, superficie->get_stride(), 4, r.sigma);
  superficie->mark_dirty();
  pintarReduzida(cr, w, h, r.largura, r.altura, opacity_, [&] { cr->set_source(superficie, 0, 0); });
}

bool BlurredImage::drawFromCache(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double sigma) {
  const std::string chave = image_->urlPedida() + "@" + std::to_string(image_->larguraDeDecodificacao()) + "#" +
                            std::to_string(int(w)) + "x" + std::to_string(int(h)) + "~" +
                            std::to_string(int(std::lround(sigma * 10)));
  PixbufRef pronta = cacheDeDesfoques().find(chave);
  if (!pronta) {
    requestBlur(chave, sigma);
    drewCache_ = false;
    return false;
  }
  pintarReduzida(cr, w, h, gdk_pixbuf_get_width(pronta.get()), gdk_pixbuf_get_height(pronta.get()), opacity_,
                 [&] { gdk_cairo_set_source_pixbuf(cr->cobj(), pronta.get(), 0, 0); });
  drewCache_ = true;
  return true;
}

void BlurredImage::requestBlur(const std::string& chave, double sigma) {
  if (!pendingKey_.empty()) return;  // one at a time; the next draw asks for what is still missing
  pendingKey_ = chave;
  // The inner image's own decoded picture (same address and decode width): no second decode.
  core::detach(blur(chave, image_->imagemDecodificada(), get_allocated_width(), get_allocated_height(), sigma,
                        lifetime_.token()),
               "ImagemDesfocada");
}

core::Task<void> BlurredImage::blur(std::string chave, PixbufRef origem, int w, int h, double sigma,
                                           core::LifetimeToken vivo) {
  BlurRequest pedido;
  pedido.origem = std::move(origem);
  pedido.larguraDaCaixa = w;
  pedido.alturaDaCaixa = h;
  pedido.topo = options_.alinhamento == ImageAlignment::topCenter;
  pedido.sigma = sigma;
  PixbufRef imagem;
  bool falhou = false;
  try {
    if (pedido.origem) imagem = co_await core::runInBackground(desfocarNaCaixa, std::move(pedido));
  } catch (...) {
    falhou = true;
  }
  if (!vivo) co_return;
  if (imagem) cacheDeDesfoques().put(chave, imagem);
  // After a failure the live blur keeps being drawn; no retry for this picture.
  pendingKey_ = (falhou || !imagem) ? std::string("falhou") : std::string();
  queue_draw();
}

}  // namespace narvo::ui_kit
