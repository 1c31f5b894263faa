/*
 * Glides a scroll offset towards a target. A wheel step sets the target and starts an animation,
 * avancar() moves the offset along the curve to the time it is given, and other activity drops
 * both and sets the offset directly.
 */
#include "app/ui_kit/rolagem_suave.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

namespace {
double bezier(double a, double b, double t) {
  // Component of a cubic with end points 0 and 1 and control points a, b.
  double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}
}  // namespace

double Curva::transformar(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  double lo = 0, hi = 1, mid = t;
  // Halves the interval to find the parameter whose x is t; 40 rounds leave a width of 2^-40. This
  // needs x to rise with the parameter, as it does for x1 and x2 within 0..1.
  for (int i = 0; i < 40; ++i) {
    mid = (lo + hi) / 2;
    if (bezier(x1, x2, mid) < t) lo = mid;
    else hi = mid;
  }
  return bezier(y1, y2, mid);
}

void PosicaoDeRolagemSuave::passoDaRoda(double delta, std::int64_t agora) {
  if (delta == 0) {
    // Ends any activity and settles within the extents.
    animacao_.reset();
    alvo_.reset();
    deslocamento_ = std::clamp(deslocamento_, minimo_, std::max(minimo_, maximo_));
    return;
  }
  // Steps add up: one taken mid-glide builds on the pending target, not on the offset reached so
  // far.
  double base = alvo_ ? *alvo_ : deslocamento_;
  double alvo = std::clamp(base + delta * fator_, minimo_, std::max(minimo_, maximo_));
  if (alvo == deslocamento_) {
    alvo_.reset();
    return;
  }
  alvo_ = alvo;
  ++contador_;
  // Starting from the current offset avoids a jump when a glide is replaced.
  animacao_ = Animacao{deslocamento_, alvo, agora, contador_};
}

double PosicaoDeRolagemSuave::avancar(std::int64_t agora) {
  if (!animacao_) return deslocamento_;
  double t = double(agora - animacao_->inicio) / double(duracao);
  if (t >= 1) {
    deslocamento_ = animacao_->para;
    if (contador_ == animacao_->passo) alvo_.reset();
    animacao_.reset();
    return deslocamento_;
  }
  deslocamento_ = animacao_->de + (animacao_->para - animacao_->de) * curvaDaRolagem.transformar(t);
  return deslocamento_;
}

void PosicaoDeRolagemSuave::outraAtividade(double novo) {
  animacao_.reset();
  alvo_.reset();
  ++contador_;
  deslocamento_ = novo;
}

}  // namespace narvo::ui_kit
