/*
 * Draws a list row's background, whose white moves gently between strengths. Interaction changes
 * and definirSelecionada both lead to aoMudarEstado, which picks the target; animarPara moves
 * atual_ towards it and on_draw paints that value.
 */
#include "app/browse/ui/fundo_da_linha_ao_vivo.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

namespace {

constexpr double kRaioDaLinha = 10;
constexpr double kDuracaoDoFundoUs = 120'000;

}  // namespace

FundoDaLinhaAoVivo::FundoDaLinhaAoVivo() {
  definirAnel(ui_kit::AnelDeFocoDesktop{kRaioDaLinha, 0, 2, false});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aoMudarEstado(e); });
}

void FundoDaLinhaAoVivo::definirSelecionada(bool selecionada) {
  if (selecionada_ == selecionada) return;
  selecionada_ = selecionada;
  // The last interaction state is kept so that deselecting falls back to the focus or hover
  // strength.
  aoMudarEstado(estado_);
}

void FundoDaLinhaAoVivo::aoMudarEstado(const ui_kit::EstadoDaInteracao& e) {
  estado_ = e;
  // The first match wins: a row both selected and hovered gets 0.12, not a sum.
  const double alvo = selecionada_ ? 0.12 : e.focused ? 0.09 : e.hovered ? 0.06 : 0.0;
  animarPara(alvo);
}

void FundoDaLinhaAoVivo::animarPara(double alvo) {
  if (alvo == alvo_ && (tique_.running() || atual_ == alvo)) return;
  alvo_ = alvo;
  // Starts from the value on screen, so reversing halfway does not jump.
  de_ = atual_;
  if (!get_mapped()) {  // nothing to animate on screen: take the value at once
    atual_ = alvo;
    queue_draw();
    return;
  }
  tique_.start([this](gint64 us) {
    const double t = std::min(1.0, double(us) / kDuracaoDoFundoUs);
    atual_ = de_ + (alvo_ - de_) * t;
    queue_draw();
    return t < 1.0;
  });
}

bool FundoDaLinhaAoVivo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto a = get_allocation();
  const double w = a.get_width(), h = a.get_height();
  const double r = core::scaled(kRaioDaLinha);
  if (atual_ > 0) {
    ui_kit::caminhoArredondado(cr, 0, 0, w, h, r);
    cr->set_source_rgba(1, 1, 1, atual_);
    cr->fill();
  }
  if (selecionada_) {
    const double b = core::scaled(1);
    // A stroke is centred on its path, so insetting by half its width keeps the border inside the
    // row.
    ui_kit::caminhoArredondado(cr, b / 2, b / 2, w - b, h - b, r - b / 2);
    cr->set_source_rgba(1, 1, 1, 0.28);
    cr->set_line_width(b);
    cr->stroke();
  }
  return AreaInterativaDesktop::on_draw(cr);
}

}  // namespace narvo::browse
