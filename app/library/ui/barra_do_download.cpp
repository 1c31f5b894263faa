/*
 * Draws a thin progress bar whose fill either glides to a new value or runs as a moving band.
 * definir stores the wanted state and decides whether the frame ticker runs, on_draw paints what
 * the fields hold at that moment, and the ticker callbacks link the two by updating the shown
 * value and queueing redraws.
 */
#include "app/library/ui/barra_do_download.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_widget_parts.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::library {

using detail::corDe;

BarraDoDownload::BarraDoDownload() {
  semJanelaPropria(*this);
  set_size_request(-1, core::scaledPx(5));
  set_hexpand(true);
}

void BarraDoDownload::definir(const TaskRowBar& barra) {
  const TaskRowBar antes = barra_;
  barra_ = barra;
  if (barra.mode == RowBarMode::indeterminate) {
    // A repeated indeterminate update keeps the ticker that is already running. Coming from
    // another mode it is started anew, because a ticker still running then carries the callback of
    // a glide.
    if (!tique_.running() || antes.mode != RowBarMode::indeterminate) {
      tique_.start([this](gint64) {
        queue_draw();
        return barra_.mode == RowBarMode::indeterminate;
      });
    }
    return;
  }
  if (barra.mode != RowBarMode::determinate) {
    tique_.stop();
    mostrado_ = 0;
    primeiro_ = true;
    queue_draw();
    return;
  }
  if (primeiro_ || antes.mode != RowBarMode::determinate) {
    // The first value shows at once; later ones glide.
    primeiro_ = false;
    tique_.stop();
    mostrado_ = barra.value;
    queue_draw();
    return;
  }
  if (barra.value == antes.value && !tique_.running()) {
    if (barra.colour != antes.colour) queue_draw();
    return;
  }
  // The glide starts from the value on screen, so a new target in mid-glide causes no jump: shown
  // 0.3 on the way to 0.5, a target of 0.8 leads on from 0.3.
  de_ = mostrado_;
  tique_.start([this](gint64 decorrido) {
    const double t = std::min(1.0, decorrido / 400000.0);
    mostrado_ = de_ + (barra_.value - de_) * ui_kit::curvaDaRolagem.transformar(t);
    queue_draw();
    return t < 1;
  });
}

bool BarraDoDownload::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double r = std::min(core::scaled(3), h / 2);
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, r);
  cr->clip_preserve();
  cr->set_source_rgba(1, 1, 1, 0.18);
  cr->fill();
  if (barra_.mode == RowBarMode::determinate) {
    ui_kit::caminhoArredondado(cr, 0, 0, w * std::clamp(mostrado_, 0.0, 1.0), h, r);
    ui_kit::definirCor(cr, corDe(barra_.colour), 1);
    cr->fill();
  } else if (barra_.mode == RowBarMode::indeterminate) {
    // The band's left edge goes from -0.4w to w every 1.4 s: with w = 100 and fase = 0.5 it is at
    // -40 + 0.5 * 140 = 30.
    const double fase = std::fmod(g_get_monotonic_time() / 1400000.0, 1.0);
    const double largura = w * 0.4;
    ui_kit::caminhoArredondado(cr, -largura + fase * (w + largura), 0, largura, h, r);
    ui_kit::definirCor(cr, corDe(kCorDaBarra), 1);
    cr->fill();
  }
  return true;
}

}  // namespace narvo::library
