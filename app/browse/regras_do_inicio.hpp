#pragma once
// The start page's rules without widgets: which titles its carousel and rows show, the
// category rows and their interleave, the carousel's height, the continue-watching and
// recent-channel entries with their subtitles, and the hidden-category rule every row applies.
// Headless; main loop.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/browse/ocultos_do_inicio.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/browse/textos_do_inicio.hpp"
#include "app/browse/trending_items.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/library/content_progress.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::browse {

inline constexpr std::size_t kLimiteDaFileiraDoInicio = 30;
inline constexpr std::size_t kLimiteDeSlides = 7;
inline constexpr std::size_t kCategoriasPorTipoNoInicio = 8;

// 0.6 of the page height, within 400..620.
double alturaDoCarrossel(double alturaDaPagina);
// A poster card's row height for card width c: c ÷ (2/3) + 54.
double alturaDoCartaoDoInicio(double larguraDoCartao);

OcultosDoInicio ocultosDoInicio(const catalogue::CatalogIndex& index, TesteAdultoMemorizado& teste);

// The carousel's one rule for a candidate: its key (kind name, ":", id) not seen yet, a poster,
// and not hidden. True when it was added.
bool addSlideCandidate(std::vector<catalogue::ContentItem>& slides, std::unordered_set<std::string>& vistos,
                       const catalogue::ContentItem& item, const OcultosDoInicio& ocultos);
// At most 7: the trending movies and series (top-rated 12 of each kind when a list is empty)
// interleaved for j = 0..5, then, with fewer than 4, the 6 newest movies.
std::vector<catalogue::ContentItem> featuredSlides(const TrendingRowData& trendingMovies,
                                                   const TrendingRowData& trendingSeries,
                                                   const catalogue::CatalogIndex& index, const OcultosDoInicio& ocultos);

// The first 8 movie and the first 8 series category sections (in the index's order) whose
// titles are neither adult names (isAdultCategoryName) nor hidden, interleaved movie, series,
// movie, ...
std::vector<const catalogue::CategorySection*> categoryRows(const catalogue::CatalogIndex& index,
                                                            const OcultosDoInicio& ocultos);
// A category row's cards: the section's first 30 items.
std::vector<catalogue::ContentItem> itensDaFileiraDeCategoria(const catalogue::CategorySection& secao);
// "Filmes · <caption>" or "Séries · <caption>" by the section key's prefix.
std::string tituloDaFileiraDeCategoria(const l10n::AppLocalizations* t, const catalogue::CategorySection& secao);

// A continue-watching card: what it opens and the entry it comes from.
struct EntradaDeContinuar {
  catalogue::ContentItem item;             // the movie, or the series of an episode
  library::ContinueWatchingItem origem;
};
// Channels skipped; an episode as its series (by id, else the first series whose displayName is
// the series title); a movie by id; not found or hidden: skipped.
std::vector<EntradaDeContinuar> continueWatchingEntries(const std::vector<library::ContinueWatchingItem>& lista,
                                                        const catalogue::CatalogIndex& index,
                                                        const OcultosDoInicio& ocultos);
// position ÷ duration, none without a duration.
std::optional<double> progressoDaEntrada(const library::ContinueWatchingItem& entrada);
// "T2 · E5  ·  30 min" for an episode with both numbers, else the time-left message of at
// least 1 min.
std::string legendaDeContinuar(const l10n::AppLocalizations* t, const library::ContinueWatchingItem& entrada);

// The recent channels found in the index, then the favourite channels (catalogue order) not
// already listed; hidden ones left out.
std::vector<catalogue::ContentItem> recentChannelEntries(const std::vector<library::ContinueWatchingItem>& recentes,
                                                         const catalogue::CatalogIndex& index,
                                                         const catalogue::KeySet& favoriteChannelIds,
                                                         const OcultosDoInicio& ocultos);

// The row captions (the current message set, else Portuguese).
TextosDoInicio textosDoInicio();

}  // namespace narvo::browse
