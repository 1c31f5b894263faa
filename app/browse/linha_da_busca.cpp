/*
 * Maps a row's type to its fixed height; a value outside the enum gets the result height.
 */
#include "app/browse/linha_da_busca.hpp"

namespace narvo::browse {

double LinhaDaBusca::altura() const {
  switch (tipo) {
    case TipoDeLinhaDaBusca::cabecalho:
    case TipoDeLinhaDaBusca::legendaDosRecentes: return kAlturaDoCabecalho;
    case TipoDeLinhaDaBusca::resultado: return kAlturaDoResultado;
    case TipoDeLinhaDaBusca::recente: return kAlturaDoRecente;
  }
  return kAlturaDoResultado;
}

}  // namespace narvo::browse
