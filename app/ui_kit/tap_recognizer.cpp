/*
 * Decides from a press and its release whether a target was tapped. press() stores position and
 * buttons; release() consumes them, checks the distance moved, the contact and the button, and
 * leaves double-tap timing to tratarToque(). The last handled contact is shared, so among nested
 * targets the first to take a release wins.
 */
#include "app/ui_kit/tap_recognizer.hpp"

namespace narvo::ui_kit {

bool TapRecognizer::press(const Contato& c, bool habilitado) {
  if (!habilitado) return pressionado_;
  pressao_ = Pressao{c.posicao, c.botoes};
  if ((c.botoes & botaoPrimario) || c.toque) pressionado_ = true;
  return pressionado_;
}

bool TapRecognizer::cancel() {
  pressao_.reset();
  bool mudou = pressionado_;
  pressionado_ = false;
  return mudou;
}

Reacao TapRecognizer::release(const Contato& c, bool habilitado, HandlersDisponiveis h, std::int64_t agora) {
  if (!habilitado) return Reacao::nenhuma;
  // Taken out before the checks, so a release that is turned down still ends the press.
  auto pressao = pressao_;
  pressao_.reset();
  pressionado_ = false;
  if (!pressao) return Reacao::nenhuma;
  if (distancia(pressao->posicao, c.posicao) > limiteDeArrasto) return Reacao::nenhuma;
  auto& ultimo = ultimoPonteiroTratado();
  if (ultimo && *ultimo == c.ponteiro) return Reacao::nenhuma;
  if (pressao->botoes & botaoSecundario) {
    if (!h.onSecondaryTap) return Reacao::nenhuma;
    ultimo = c.ponteiro;
    return Reacao::toqueSecundario;
  }
  if (pressao->botoes & botaoDoMeio) return Reacao::nenhuma;
  if ((pressao->botoes & botaoPrimario) || c.toque) {
    if (!h.onTap && !h.onDoubleTap) return Reacao::nenhuma;
    ultimo = c.ponteiro;
    return tratarToque(c.posicao, agora, h);
  }
  return Reacao::nenhuma;
}

Reacao TapRecognizer::tratarToque(Ponto posicao, std::int64_t agora, HandlersDisponiveis h) {
  if (ultimoToque_ && agora - ultimoToque_->quando < janelaDoToqueDuplo &&
      distancia(ultimoToque_->posicao, posicao) < raioDoToqueDuplo) {
    // Forgetting the pair makes a third quick tap count as a first one.
    ultimoToque_.reset();
    return h.onDoubleTap ? Reacao::toqueDuplo : Reacao::nenhuma;
  }
  // A first tap is reported at once, so a quick pair gives toque and then toqueDuplo.
  ultimoToque_ = UltimoToque{agora, posicao};
  return h.onTap ? Reacao::toque : Reacao::nenhuma;
}

}  // namespace narvo::ui_kit
