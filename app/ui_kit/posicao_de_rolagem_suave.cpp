/*
 * Glides a scroll offset towards a target that wheel steps move. passoDaRoda starts an animation
 * from the current offset, avancar moves the offset along the curve, and outraAtividade drops both
 * animation and target.
 */
#include "app/ui_kit/posicao_de_rolagem_suave.hpp"

#include <algorithm>

#include "app/ui_kit/rolagem_suave.hpp"

namespace narvo::ui_kit {

void PosicaoDeRolagemSuave::passoDaRoda(double delta, std::int64_t agora) {
  if (delta == 0) {
    // Ends any activity and settles within the extents.
    animacao_.reset();
    alvo_.reset();
    deslocamento_ = std::clamp(deslocamento_, minimo_, std::max(minimo_, maximo_));
    return;
  }
  // Quick steps add up: a second step of 100 made while gliding from 0 to 100 aims at 200.
  double base = alvo_ ? *alvo_ : deslocamento_;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  double alvo = std::clamp(base + delta * fator_, minimo_, std::max(minimo_, maximo_));
  if (alvo == deslocamento_) {
    alvo_.reset();
    return;
  }
  alvo_ = alvo;
  ++contador_;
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
