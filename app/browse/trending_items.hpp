#pragma once
// The trending titles of the catalogue: the trending service's matches turned into catalogue
// items (real matches by rank, then the fallback entries; each id once; ids that left the
// catalogue skipped) and the caption of the row that shows them. The catalogue index sits below
// the content sources, so this lives here, over both. Main thread.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/fonte_de_tendencias.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue_data/trending.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/core/async/task.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::browse {

inline constexpr std::size_t kTrendingRowLimit = 10;

struct TrendingRowData {
  std::vector<catalogue::ContentItem> items;  // at most 10, in display order
  bool usedFallback = false;                  // fallback entries were among the matches
};

// The pure step: matches to items through the index's id map of the kind.
TrendingRowData trendingRowDataOf(const std::vector<catalogue_data::TrendingMatch>& matches, const catalogue::CatalogIndex& index,
                                  catalogue::TipoDeItem kind);

// CatalogIndex.trendingItems: empty for channels and without an active account; never fails.
core::Task<TrendingRowData> trendingItems(std::shared_ptr<const catalogue::CatalogIndex> index,
                                          catalogue::TipoDeItem kind, FonteDeTendencias fonte);

// "Trending movies" / "Trending series", or, when the list had to be completed, the section's
// caption, " · " and the featured caption. Without a message set, the built-in Portuguese.
std::string trendingRowTitle(const l10n::AppLocalizations* t, catalogue::TipoDeItem kind, bool usedFallback);

}  // namespace narvo::browse
