#include "app/ui_kit/ui/logo_circular.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "engine/view.hpp"

namespace narvo::ui_kit {

namespace {

void corDaMarcaDeLogoCircular(const Cairo::RefPtr<Cairo::Context>& cr, double alfa) {
  const Cor c = paleta::vermelhoDaMarca;
  cr->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, alfa);
}

}  // namespace

std::filesystem::path caminhoDoLogo() {
  auto* view = engine::implicitView();
  if (!view) return {};
  return view->project().assetsDirectory() / "assets/common/images/logo.png";
}

LogoCircular::LogoCircular(int tamanho, std::filesystem::path imagem) : tamanho_(tamanho) {
  set_name("logo-circular");
  if (!imagem.empty() && std::filesystem::exists(imagem)) {
    try {
      auto s = Cairo::ImageSurface::create_from_png(imagem.string());
      if (s && s->get_width() > 0 && s->get_height() > 0) imagem_ = s;
    } catch (const std::exception&) {
      // An unreadable image leaves the accent disc.
    }
  }
}

void LogoCircular::get_preferred_width_vfunc(int& minimo, int& natural) const { minimo = natural = core::scaledPx(tamanho_); }

void LogoCircular::get_preferred_height_vfunc(int& minimo, int& natural) const { minimo = natural = core::scaledPx(tamanho_); }

// The theme is regenerated on every zoom change, which restyles every widget: the moment to
// ask for the new size.
void LogoCircular::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_resize();
}

// Scaling the picture with the best filter is a convolution over the whole image: it is done
// once per size, and the frames of the animations around the logo copy the result.
bool LogoCircular::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width(), h = get_allocated_height();
  if (desenho_.stale(cr, w, h))
    desenho_.draw(cr, w, h, CAIRO_CONTENT_COLOR_ALPHA, [&](const Cairo::RefPtr<Cairo::Context>& c) { desenhar(c, w, h); });
  desenho_.paint(cr);
  return true;
}

void LogoCircular::desenhar(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
  const double l = std::min(w, h);
  const double cx = w / 2, cy = h / 2;
  cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_BEST);
  cr->arc(cx, cy, l / 2, 0, 2 * std::numbers::pi);
  cr->clip();
  if (imagem_) {
    const double iw = imagem_->get_width(), ih = imagem_->get_height();
    const double escala = l / std::min(iw, ih);  // cover: the shorter side fills the square
    cr->translate(cx, cy);
    cr->scale(escala, escala);
    cr->set_source(imagem_, -iw / 2, -ih / 2);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_BEST);
    cr->paint();
  } else {
    corDaMarcaDeLogoCircular(cr, 1.0);
    cr->paint();
    cr->set_source_rgb(1, 1, 1);
    const double r = l * 0.22;
    cr->move_to(cx - r * 0.6, cy - r);
    cr->line_to(cx + r, cy);
    cr->line_to(cx - r * 0.6, cy + r);
    cr->close_path();
    cr->fill();
  }
}

}  // namespace narvo::ui_kit
