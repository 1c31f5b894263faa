#pragma once
// What the favourites and history page and its history tiles share: their texts. Main thread.
#include <string>

namespace narvo::browse::detail {

struct TextosDaMinhaLista {
  std::string titulo, subtitulo, favoritos, historico, filmes, series, canais, limpar, limparTitulo, limparMensagem,
      voltar, semFavoritos, semFavoritosTexto, semHistorico, semHistoricoTexto, tocar, continuar, remover;
};

TextosDaMinhaLista textosDaMinhaLista();

}  // namespace narvo::browse::detail
