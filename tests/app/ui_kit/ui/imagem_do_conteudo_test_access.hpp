#pragma once
// What the tests read of ImagemDoConteudo: test support, outside the product class.
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit::test {

struct ImagemDoConteudoTestAccess {
  // Whether a request is waiting or downloading for this widget.
  static bool requesting(const ImagemDoConteudo& t) { return t.pedido_.has_value() || t.adiado_.running(); }
  // Whether the fade from the loading placeholder to the picture (transicao_da_imagem.hpp) is
  // running; a picture found in the memory cache when the load starts shows at once.
  static bool inTransition(const ImagemDoConteudo& t) { return t.tique_.running(); }
  static double placeholderOpacity(const ImagemDoConteudo& t) { return t.opacidadeDoMarcador_; }
  static double imageOpacity(const ImagemDoConteudo& t) { return t.opacidadeDaImagem_; }
};

}  // namespace narvo::ui_kit::test
