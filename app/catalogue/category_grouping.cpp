/*
 * Sorts catalogue content into categories by two routes. Items take the first: they are gathered
 * under their display category, orderCategoryIndexes works out a permutation of the groups, and
 * the members are moved into sections in that sequence. Raw rows take the second, a coroutine that
 * collects row indexes slice by slice, pulls favourites out into a category of their own and
 * orders the names at the end. The first route leans on parallel vectors, so one index means the
 * same category in groups, facts and members.
 */
#include "app/catalogue/category_grouping.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "app/catalogue/content_item_fields.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/core/errors/format_error.hpp"

namespace narvo::catalogue {

namespace {

constexpr std::size_t kGroupingSliceRows = 500;

// Worked out once per category, so that the sort comparators do not normalise names again at each
// comparison.
struct CategoryFacts {
  std::string normalised;
  std::string sortKey;
  bool adult = false;
};

}  // namespace

std::string categorySortKey(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t len = 1;
    if (isLetterOrDigitCodePoint(decodeAt(name, i, len))) break;
    i += len;
  }
  return std::string(trimM3uText(normalizeSearchText(name.substr(i))));
}

namespace {

// Equal keys are settled by the raw names, so two different names are never equivalent.
bool categoryAlphabetical(std::string_view keyA, std::string_view a, std::string_view keyB, std::string_view b) {
  if (keyA != keyB) return keyA < keyB;
  return a < b;
}

bool categoryBefore(const CategoryCount& a, const CategoryFacts& fa, const CategoryCount& b, const CategoryFacts& fb, OrdemDasCategorias order) {
  switch (order) {
    case OrdemDasCategorias::recomendada:
    case OrdemDasCategorias::alfabetica: return categoryAlphabetical(fa.sortKey, a.name, fb.sortKey, b.name);
    // Swapping the sides reverses the order while equal names still compare false; negating the
    // result would make them true both ways and break the sort.
    case OrdemDasCategorias::alfabeticaInversa: return categoryAlphabetical(fb.sortKey, b.name, fa.sortKey, a.name);
    case OrdemDasCategorias::maisConteudo:
      if (a.count != b.count) return a.count > b.count;
      return categoryAlphabetical(fa.sortKey, a.name, fb.sortKey, b.name);
    case OrdemDasCategorias::daLista: return a.firstSeen < b.firstSeen;
  }
  return false;
}

}  // namespace

bool compareCategoryNames(const CategoryCount& a, const CategoryCount& b, OrdemDasCategorias order) {
  const CategoryFacts fa{{}, categorySortKey(a.name), false};
  const CategoryFacts fb{{}, categorySortKey(b.name), false};
  return categoryBefore(a, fa, b, fb, order);
}

std::vector<std::size_t> orderCategoryIndexes(const std::vector<CategoryCount>& groups, OrdemDasCategorias order) {
  std::vector<CategoryFacts> facts(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    facts[i].normalised = normalizeSearchText(groups[i].name);
    facts[i].adult = isAdultCategoryName(groups[i].name);
    // recomendada returns before categoryBefore runs and daLista compares positions, so neither
    // needs a key.
    if (order != OrdemDasCategorias::recomendada && order != OrdemDasCategorias::daLista)
      facts[i].sortKey = categorySortKey(groups[i].name);
  }
  std::vector<std::size_t> sorted(groups.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  // Non-adult before adult, then by normalised name (equal names keep their first appearance).
  std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
    if (facts[a].adult != facts[b].adult) return !facts[a].adult;
    return facts[a].normalised < facts[b].normalised;
  });
  if (order == OrdemDasCategorias::recomendada) return sorted;
  // The adult names are already last; the partition is there to find where they begin.
  auto firstAdult = std::stable_partition(sorted.begin(), sorted.end(), [&](std::size_t i) { return !facts[i].adult; });
  auto cmp = [&](std::size_t a, std::size_t b) { return categoryBefore(groups[a], facts[a], groups[b], facts[b], order); };
  // Each part is sorted apart, so under maisConteudo an adult category of 900 items still follows
  // another of 3.
  std::stable_sort(sorted.begin(), firstAdult, cmp);
  std::stable_sort(firstAdult, sorted.end(), cmp);
  return sorted;
}

std::vector<std::string> orderCategoryNames(const std::vector<CategoryCount>& groups, OrdemDasCategorias order) {
  std::vector<std::string> out;
  for (std::size_t i : orderCategoryIndexes(groups, order)) out.emplace_back(groups[i].name);
  return out;
}

std::vector<CategorySection> groupItemsByCategory(const std::vector<ContentItem>& items, OrdemDasCategorias order,
                                                  std::string_view prefix) {
  // The map keys and the group names are views of text held for the items, which must stay alive
  // until the titles are copied.
  std::unordered_map<std::string_view, std::size_t> indexOf;
  std::vector<CategoryCount> groups;
  std::vector<std::vector<ContentItem>> members;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view category = items[i].categoryDisplayName();
    // A new category gets the next free index, and both vectors grow together so that it fits
    // either.
    auto [it, added] = indexOf.try_emplace(category, groups.size());
    if (added) {
      groups.push_back(CategoryCount{category, 0, i});
      members.emplace_back();
    }
    ++groups[it->second].count;
    members[it->second].push_back(items[i]);
  }
  std::vector<CategorySection> sections;
  sections.reserve(groups.size());
  for (std::size_t g : orderCategoryIndexes(groups, order)) {
    std::string title(groups[g].name);
    // Braced initialisers run left to right, so the key is built from title before title is moved
    // away: prefix filme and title Drama give filme:Drama.
    sections.push_back(CategorySection{std::string(prefix) + ":" + title, std::move(title), std::move(members[g])});
  }
  return sections;
}

// Rows, keys and kind are taken by value because the coroutine outlives the call; clock is a
// reference and must outlast the task.
core::Task<CategoryGroups> groupRowsByCategory(RowsPtr rows, std::set<std::string, std::less<>> favouriteKeys,
                                               std::string kind, core::Clock& clock) {
  CategoryGroups out;
  out.rows = rows ? rows : std::make_shared<const core::CatalogueRows>();
  const core::CatalogueRows& list = *out.rows;
  const bool movie = kind == "movie";
  const core::RowKey idKey = movie ? itemKeys().streamId : itemKeys().seriesId;
  const std::string keyPrefix = movie ? "movie_" : "series_";
  std::unordered_map<std::string, std::size_t> indexOf;
  std::vector<std::uint32_t> favourites;
  std::string key;
  for (std::size_t start = 0; start < list.size(); start += kGroupingSliceRows) {
    const std::size_t end = std::min(list.size(), start + kGroupingSliceRows);
    for (std::size_t i = start; i < end; ++i) {
      const auto row = list[i];
      // The favourite key is prefix plus id, such as movie_42; the string is reused so its buffer
      // survives from row to row.
      key = keyPrefix;
      const core::FieldValue id = row.get(idKey);
      if (id.isAbsent() || id.isNull()) key += "null";
      else appendRowText(key, id);
      if (favouriteKeys.count(key)) {
        favourites.push_back(static_cast<std::uint32_t>(i));
        // A favourite is listed under the favourites alone, not under its server category as well.
        continue;
      }
      const core::FieldValue category = row.get(itemKeys().categoryName);
      std::string_view name = kSemCategoria;
      if (auto text = category.asText()) name = *text;
      else if (!category.isAbsent() && !category.isNull())
        throw core::FormatError("groupRowsByCategory: category_name is not text");
      name = trimM3uText(name);
      // "Filmes | Drama" is filed under Drama, while "Movies | Drama" stays whole because the flag
      // leaves out that word and the colon.
      name.remove_prefix(kindPrefixEnd(name, false));
      auto [it, added] = indexOf.try_emplace(std::string(name), out.rowsByCategory.size());
      if (added) out.rowsByCategory.emplace_back(std::string(name), std::vector<std::uint32_t>{});
      out.rowsByCategory[it->second].second.push_back(static_cast<std::uint32_t>(i));
    }
    co_await core::delay(std::chrono::milliseconds(1), clock);
  }
  if (!favourites.empty()) {
    auto it = indexOf.find(std::string(kFavoritosCategory));
    if (it != indexOf.end()) out.rowsByCategory[it->second].second = std::move(favourites);
    else out.rowsByCategory.emplace_back(std::string(kFavoritosCategory), std::move(favourites));
  }
  for (const auto& entry : out.rowsByCategory) out.orderedNames.push_back(entry.first);
  std::sort(out.orderedNames.begin(), out.orderedNames.end());
  // "Favoritos" first, adult names last, the rest between in that order.
  std::stable_partition(out.orderedNames.begin(), out.orderedNames.end(),
                        [](const std::string& n) { return n == kFavoritosCategory; });
  // Both partitions are stable and keep the byte order of the sort; naming Favoritos again here
  // holds it in front whatever the adult test says of it.
  std::stable_partition(out.orderedNames.begin(), out.orderedNames.end(),
                        [](const std::string& n) { return n == kFavoritosCategory || !isAdultCategoryName(n); });
  co_return out;
}

core::Task<CategoryGroups> groupMovieRowsByCategory(RowsPtr rows, std::set<std::string, std::less<>> favouriteKeys,
                                                    core::Clock& clock) {
  return groupRowsByCategory(std::move(rows), std::move(favouriteKeys), "movie", clock);
}

core::Task<CategoryGroups> groupSeriesRowsByCategory(RowsPtr rows, std::set<std::string, std::less<>> favouriteKeys,
                                                     core::Clock& clock) {
  return groupRowsByCategory(std::move(rows), std::move(favouriteKeys), "series", clock);
}

}  // namespace narvo::catalogue
