#pragma once
// The start page's hidden categories of each kind.
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"

namespace narvo::browse {

// The hidden categories of each kind under the catalogue pages' rule (a PIN, control and the
// adult filter on, the provider's adult-title test), nothing unlocked. Empty sets when nothing
// is hidden.
struct OcultosDoInicio {
  catalogue::CatalogIndex::CategoryTitles filmes, series, canais;
  const catalogue::CatalogIndex::CategoryTitles& de(catalogue::TipoDeItem kind) const;
  bool oculto(const catalogue::ContentItem& item) const;
  bool operator==(const OcultosDoInicio&) const = default;
};

}  // namespace narvo::browse
