/*
 * Picks the stored count that matches a kind; a value outside the three cases gives 0.
 */
#include "app/browse/contagem_dos_favoritos.hpp"

namespace narvo::browse {

using catalogue::TipoDeItem;

std::size_t ContagemDosFavoritos::de(TipoDeItem kind) const {
  switch (kind) {
    case TipoDeItem::filme: return filmes;
    case TipoDeItem::serie: return series;
    case TipoDeItem::canal: return canais;
  }
  return 0;
}

}  // namespace narvo::browse
