#pragma once
// The category lists of the catalogue screens: ContentItems of one kind grouped into
// CategorySections in the user's category order, and raw movie or series rows grouped by their
// server category with the favourites in a category of their own.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue/category_groups.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/settings/settings_provider.hpp"

namespace narvo::catalogue {

using core::OrdemDasCategorias;

struct CategorySection {
  std::string key;    // prefix ("filme", "serie", "canal") + ":" + title
  std::string title;  // the items' categoryDisplayName
  std::vector<ContentItem> items;  // in catalogue order
};

// What the orders know of one category.
struct CategoryCount {
  std::string_view name;
  std::size_t count = 0;
  std::size_t firstSeen = 0;  // position of the category's first item
};

// Leading characters that are neither letters nor digits removed, normalizeSearchText, trimmed.
std::string categorySortKey(std::string_view name);
// True when a comes before b in the order (recomendada: as alfabetica). The adult split is not
// part of it (orderCategoryNames does that).
bool compareCategoryNames(const CategoryCount& a, const CategoryCount& b, OrdemDasCategorias order);
// The categories (given in order of first appearance) as indexes into `groups`, in display
// order: recomendada sorts non-adult before adult, then by normalised name; every other order
// sorts the non-adult and the adult names each by compareCategoryNames and puts the adult last.
std::vector<std::size_t> orderCategoryIndexes(const std::vector<CategoryCount>& groups, OrdemDasCategorias order);
// The same as names.
std::vector<std::string> orderCategoryNames(const std::vector<CategoryCount>& groups, OrdemDasCategorias order);

// Sections of items of one kind in display order. Synchronous, linear apart from sorting the
// category names. Main loop (it reads the items' fields).
std::vector<CategorySection> groupItemsByCategory(const std::vector<ContentItem>& items, OrdemDasCategorias order,
                                                  std::string_view prefix);

inline constexpr std::string_view kFavoritosCategory = "Favoritos";

// Groups rows ("movie" or "series" gives the favourite key's prefix) on the main loop in slices
// of 500 rows with a 1 ms pause on `clock` after each. Fails when a "category_name" is neither
// text nor missing.
core::Task<CategoryGroups> groupRowsByCategory(RowsPtr rows, std::set<std::string, std::less<>> favouriteKeys,
                                               std::string kind, core::Clock& clock = core::defaultClock());
core::Task<CategoryGroups> groupMovieRowsByCategory(RowsPtr rows, std::set<std::string, std::less<>> favouriteKeys,
                                                    core::Clock& clock = core::defaultClock());
core::Task<CategoryGroups> groupSeriesRowsByCategory(RowsPtr rows, std::set<std::string, std::less<>> favouriteKeys,
                                                     core::Clock& clock = core::defaultClock());

}  // namespace narvo::catalogue
