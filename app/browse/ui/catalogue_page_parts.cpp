/*
 * Free functions that keep no state. Texts and captions are resolved against the current
 * localizations on each call, so a page that stores the result keeps the language of that moment.
 * The grid builder only assembles widgets; the page brings its own head and later hands over the
 * items.
 */
#include "app/browse/ui/catalogue_page_parts.hpp"

#include <gtkmm/box.h>

#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse::detail {

TextosDoCatalogo textosDoCatalogo() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  // The values fill TextosDoCatalogo by position and are all strings, so a swapped or missing
  // entry would still compile; keep this order equal to the field order.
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

PosterGrid* gradeDaPagina(Gtk::Widget& topo) {
  PosterGrid::Options g;
  g.horizontalMargin = 32;
  auto* grade = Gtk::manage(new PosterGrid(g));
  grade->setLeading(&topo);
  auto* fim = Gtk::manage(new Gtk::Box());
  // A width of -1 sets no minimum width; only the height is reserved.
  fim->set_size_request(-1, core::scaledPx(56));
  grade->setTrailing(fim);
  return grade;
}

}  // namespace narvo::browse::detail
