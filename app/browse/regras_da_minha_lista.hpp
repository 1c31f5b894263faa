#pragma once
// What the favourites and history page shows, headless: the favourite counts and the kind shown
// by default, the catalogue item of a history entry and the tile's texts and bar. Main loop.
#include <optional>
#include <string>
#include <vector>

#include "app/browse/contagem_dos_favoritos.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/library/content_progress_model.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::browse {

ContagemDosFavoritos contarFavoritos(const catalogue::CatalogIndex& index, const catalogue::KeySet& favoriteKeys,
                                     const catalogue::KeySet& favoriteChannelIds);
// The chosen kind; else movies when there are favourite movies, else series when there are
// favourite series, else channels.
catalogue::TipoDeItem tipoAtualDosFavoritos(std::optional<catalogue::TipoDeItem> escolhido,
                                            const ContagemDosFavoritos& contagem);

// The history tab lists movies and episodes with meaningful progress, never channels.
std::vector<library::ContentProgressModel> entradasDoHistorico(std::vector<library::ContentProgressModel> registros);
// An episode: the series by its id, else the first series of that display name; a movie: by its
// content id. None when the catalogue has no such item.
std::optional<catalogue::ContentItem> itemDoHistorico(const catalogue::CatalogIndex& index,
                                                      const library::ContentProgressModel& entrada);
// An episode: its series title; a movie: its title, else the item's display name; else empty.
std::string tituloDoHistorico(const library::ContentProgressModel& entrada, const std::optional<catalogue::ContentItem>& item);
// "T1 · E2  ·  title" (the tag alone without a title) for an episode with both numbers, else empty.
std::string subtituloDoHistorico(const l10n::AppLocalizations* textos, const library::ContentProgressModel& entrada);
// 1 when watched, else position over duration within 0..1 (0 without a duration).
double valorDaBarraDoHistorico(const library::ContentProgressModel& entrada);
// The watching date in local time, formatted "yMMMd" for the current locale.
std::string dataDoHistorico(const l10n::AppLocalizations* textos, const library::ContentProgressModel& entrada);

}  // namespace narvo::browse
