/*
 * Picks the set of hidden titles for an item's kind and looks the item's category label up in it.
 */
#include "app/browse/ocultos_do_inicio.hpp"

namespace narvo::browse {

using catalogue::CatalogIndex;
using catalogue::ContentItem;
using catalogue::TipoDeItem;

const CatalogIndex::CategoryTitles& OcultosDoInicio::de(TipoDeItem kind) const {
  switch (kind) {
    case TipoDeItem::filme: return filmes;
    case TipoDeItem::serie: return series;
    case TipoDeItem::canal: return canais;
  }
  // Reached by a value outside the cases above; the reference needs some set to refer to.
  return filmes;
}

bool OcultosDoInicio::oculto(const ContentItem& item) const {
  const auto& titulos = de(item.kind());
  return !titulos.empty() && titulos.contains(item.categoryDisplayName());
}

}  // namespace narvo::browse
