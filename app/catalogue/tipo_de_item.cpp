/*
 * Turns a kind into its fixed text, bare or with the type's prefix, with "filme" as the answer for
 * values outside the enum.
 */
#include "app/catalogue/tipo_de_item.hpp"

namespace narvo::catalogue {

std::string_view name(TipoDeItem kind) {
  switch (kind) {
    case TipoDeItem::filme: return "filme";
    case TipoDeItem::serie: return "serie";
    case TipoDeItem::canal: return "canal";
  }
  return "filme";
}

std::string toString(TipoDeItem kind) { return "TipoDeItem." + std::string(name(kind)); }

}  // namespace narvo::catalogue
