#include "app/playback/reproducao_atual.hpp"

namespace narvo::playback {

ReproducaoAtual& ReproducaoAtual::instance() {
  static ReproducaoAtual* estado = new ReproducaoAtual();  // never destroyed: listeners may outlive main
  return *estado;
}

void ReproducaoAtual::limparReproducaoAtual() {
  item.reset();
  pausadaEmSegundoPlano = false;
}

}  // namespace narvo::playback
