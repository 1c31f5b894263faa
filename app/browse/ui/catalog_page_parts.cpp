/*
 * Collects the translated texts shared by the catalogue pages, each with a Portuguese fallback,
 * and gives a category its displayed caption.
 */
#include "app/browse/ui/catalog_page_parts.hpp"

#include "app/browse/regras_do_catalogo.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse::detail {

// The values fill TextosDoCatalogo by position. Its fields are all strings, so a swapped pair
// would still compile and show the wrong text: keep this order equal to the declaration.
TextosDoCatalogo textosDoCatalogo() {
  using M = l10n::GeneratedMessages;
  // One localization object serves the whole set, so the texts come from the same language.
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::allFilter, "Todos"),
          l10n::localizedOr(t, &M::favoritesTitle, "Favoritos"),
          l10n::localizedOr(t, &M::searchCategoriesHint, "Buscar categorias"),
          l10n::localizedOr(t, &M::filterThisList, "Filtrar esta lista"),
          l10n::localizedOr(t, &M::sortByLabel, "Ordenar por"),
          l10n::localizedOr(t, &M::noFavoritesYet, "Nenhum favorito ainda"),
          l10n::localizedOr(t, &M::noResultsFound, "Nenhum resultado encontrado"),
          l10n::localizedOr(t, &M::allCategoriesMenuEntry, "Todas as categorias…"),
          l10n::localizedOr(t, &M::categoriesTitle, "Categorias"),
          l10n::localizedOr(t, &M::backAction, "Voltar")};
}

std::string caption(std::string_view titulo) { return specialCategoryCaption(l10n::currentLocalizations().get(), titulo); }

}  // namespace narvo::browse::detail
