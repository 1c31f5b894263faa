/*
 * Draws a ring behind the circular logo and turns it with a frame ticker while the logo is set to
 * spin and the toolkit allows animations. Changes to either condition go through
 * atualizarAnimacao, which starts or stops the ticker. The ticker moves rotacao_, a fraction of a
 * turn, and asks for a redraw; on_draw then rotates a cached picture of the ring and lets the box
 * draw the logo over it.
 */
#include "app/ui_kit/ui/logo_animado.hpp"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ring_geometry.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"
#include "app/ui_kit/ui/anel_do_logo.hpp"

namespace narvo::ui_kit {

// Cairo needs the flush before its pixels are touched directly and mark_dirty afterwards, or it
// may go on using stale contents. A sigma of zero or less leaves the surface untouched.
void desfocar(const Cairo::RefPtr<Cairo::ImageSurface>& superficie, double sigma) {
  if (sigma <= 0) return;
  superficie->flush();
  const int canais = superficie->get_format() == Cairo::FORMAT_A8 ? 1 : 4;
  desfocarPixels(superficie->get_data(), superficie->get_width(), superficie->get_height(), superficie->get_stride(),
                 canais, sigma);
  superficie->mark_dirty();
}

LogoAnimado::LogoAnimado(int tamanho, bool girando, std::filesystem::path imagem)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), tamanho_(tamanho), girando_(girando), logo_(tamanho, std::move(imagem)) {
  set_name("logo-animado");
  set_app_paintable(true);
  logo_.set_halign(Gtk::ALIGN_CENTER);
  logo_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(logo_, Gtk::PACK_EXPAND_WIDGET);
  logo_.show();
  lerAnimacoesDaPlataforma();
  atualizarAnimacao();
}

LogoAnimado::~LogoAnimado() {
  // The settings object can outlive this widget, and the handler holds a bare pointer to it.
  ligacaoDaPlataforma_.disconnect();
  pararRotacao();
}

void LogoAnimado::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& anterior) {
  Gtk::Box::on_screen_changed(anterior);
  lerAnimacoesDaPlataforma();
  atualizarAnimacao();
}

void LogoAnimado::lerAnimacoesDaPlataforma() {
  // Settings belong to a screen, so a screen change comes back here; dropping the old connection
  // first keeps a single handler attached.
  ligacaoDaPlataforma_.disconnect();
  auto ajustes = get_settings();
  if (!ajustes) return;
  animacoesDesligadas_ = !ajustes->property_gtk_enable_animations().get_value();
  ligacaoDaPlataforma_ = ajustes->property_gtk_enable_animations().signal_changed().connect([this] {
    auto a = get_settings();
    animacoesDesligadas_ = a && !a->property_gtk_enable_animations().get_value();
    atualizarAnimacao();
  });
}

void LogoAnimado::definirGirando(bool girando) {
  if (girando == girando_) return;
  girando_ = girando;
  atualizarAnimacao();
  queue_draw();
}

void LogoAnimado::atualizarAnimacao() {
  if (!girando_ || animacoesDesligadas_) {
    pararRotacao();
    return;
  }
  // May be called repeatedly: a ticker already running goes on undisturbed.
  if (tique_.running()) return;
  // Each start counts its elapsed time from zero, so the last frame's time has to restart with it.
  ultimoQuadro_ = 0;
  tique_.start([this](gint64 decorrido) {
    // Advances by the time since the last frame, so a stop keeps the angle and a restart goes on
    // from it.
    rotacao_ += static_cast<double>(decorrido - ultimoQuadro_) / kPeriodoDoAnelUs;
    // Keeps only the fraction of a turn. One second adds 0.25, so 0.9 becomes 1.15 and then 0.15.
    rotacao_ -= std::floor(rotacao_);
    ultimoQuadro_ = decorrido;
    queue_draw();
    return true;
  });
}

void LogoAnimado::pararRotacao() { tique_.stop(); }

void LogoAnimado::get_preferred_width_vfunc(int& minimo, int& natural) const {
  minimo = natural = core::scaledPx(kProporcaoDoQuadrado * tamanho_);
}
void LogoAnimado::get_preferred_height_vfunc(int& minimo, int& natural) const {
  minimo = natural = core::scaledPx(kProporcaoDoQuadrado * tamanho_);
}

// The ring's glow spills past the square, as the design has it: the widget may draw there.
void LogoAnimado::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Box::on_size_allocate(a);
  const int folga = static_cast<int>(std::ceil(AnelDoLogo::kAlcanceDoBrilho * std::min(a.get_width(), a.get_height())));
  Gtk::Allocation recorte(a.get_x() - folga, a.get_y() - folga, a.get_width() + 2 * folga, a.get_height() + 2 * folga);
  // Set after the base allocation, which would otherwise replace it with the box's own clip.
  set_clip(recorte);
}

void LogoAnimado::on_style_updated() {
  Gtk::Box::on_style_updated();
  queue_resize();
}

bool LogoAnimado::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (girando_) {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double l = std::min(w, h);
    const int escala = std::max(1, get_scale_factor());
    // The ring is painted in device pixels to stay sharp: a side of 130 at scale factor 2 gives
    // 260, and the scale of 0.5 below brings it back to 130.
    const int px = static_cast<int>(std::ceil(l * escala));
    // The ring only changes with the size: painted once, then each frame just rotates it.
    const int folga = static_cast<int>(std::ceil(AnelDoLogo::kAlcanceDoBrilho * px));
    if (px > 0 && (!anel_ || anel_->get_width() != px + 2 * folga)) {
      anel_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, px + 2 * folga, px + 2 * folga);
      AnelDoLogo().pintar(Cairo::Context::create(anel_), px, folga);
      anel_->flush();
    }
    if (anel_) {
      cr->save();
      cr->translate(w / 2, h / 2);
      cr->rotate(rotacao_ * 2 * std::numbers::pi);
      const double s = l / px;
      cr->scale(s, s);
      // The surface's centre goes on the origin, which is now the widget's centre, so the ring
      // turns in place.
      cr->set_source(anel_, -anel_->get_width() / 2.0, -anel_->get_height() / 2.0);
      cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
      cr->paint();
      cr->restore();
    }
  }
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::ui_kit
