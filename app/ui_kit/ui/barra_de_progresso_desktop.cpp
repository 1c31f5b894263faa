/*
 * Draws a thin progress bar with an optional percentage beside it. definirValor stores the target
 * and restarts the ticker, whose callback moves mostrado_ towards it; desenhar only reads the
 * result. With no value the ticker runs on and the position of the sweep comes from the clock.
 */
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::ui_kit {

BarraDeProgressoDesktop::BarraDeProgressoDesktop(std::optional<double> valor, bool mostrarPorcentagem)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)), mostrarPorcentagem_(mostrarPorcentagem) {
  barra_.set_size_request(-1, core::scaledPx(4));
  barra_.set_valign(Gtk::ALIGN_CENTER);
  barra_.set_hexpand(true);
  barra_.signal_draw().connect(sigc::mem_fun(*this, &BarraDeProgressoDesktop::desenhar), false);
  pack_start(barra_, true, true);
  porcentagem_.get_style_context()->add_class("nv-porcentagem");
  // Keeps show_all from revealing the label; definirValor alone shows or hides it.
  porcentagem_.set_no_show_all(true);
  pack_start(porcentagem_, Gtk::PACK_SHRINK);
  show_all();
  definirValor(valor);
  mostrado_ = valor ? valorDaBarra(*valor) : 0;
}

void BarraDeProgressoDesktop::definirValor(std::optional<double> valor) {
  valor_ = valor ? std::optional<double>(valorDaBarra(*valor)) : std::nullopt;
  if (valor_ && mostrarPorcentagem_) {
    porcentagem_.set_text(textoDaPorcentagem(*valor_));
    porcentagem_.show();
  } else {
    porcentagem_.hide();
  }
  // Starts from what is on screen, not from the old target, so a change mid-way does not jump: at
  // 0.5 on the way to 0.6, a new 0.9 runs from 0.5.
  de_ = mostrado_;
  iniciarAnimacao();
}

void BarraDeProgressoDesktop::iniciarAnimacao() {
  tique_.start([this](gint64 decorrido) {
    barra_.queue_draw();
    if (!valor_) return true;  // the indeterminate bar keeps moving
    double t = std::min(1.0, decorrido / 250000.0);
    mostrado_ = de_ + (*valor_ - de_) * curvaDaRolagem.transformar(t);
    return t < 1;
  });
}

bool BarraDeProgressoDesktop::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = barra_.get_allocated_width(), h = barra_.get_allocated_height();
  double r = std::min(core::scaled(2), h / 2);
  auto retangulo = [&](double x, double largura) { caminhoArredondado(cr, x, 0, largura, h, r); };
  retangulo(0, w);
  // The path is kept for the track's fill, and the clip gives the square-cornered red rectangle
  // the same rounded ends.
  cr->clip_preserve();
  cr->set_source_rgba(1, 1, 1, 0.18);
  cr->fill();
  definirCor(cr, paleta::vermelhoDaMarca, 1);
  if (valor_) {
    cr->rectangle(0, 0, w * mostrado_, h);
  } else {
    // A segment of 40 % of the track sweeping across every 1.4 s.
    double fase = std::fmod(g_get_monotonic_time() / 1400000.0, 1.0);
    double largura = w * 0.4;
    // Starts and ends wholly outside the track, so the wrap is not seen: with w = 200 the segment
    // is 80 wide and x goes from -80 through 60 at half phase to 200.
    cr->rectangle(-largura + fase * (w + largura), 0, largura, h);
  }
  cr->fill();
  return true;
}

}  // namespace narvo::ui_kit
