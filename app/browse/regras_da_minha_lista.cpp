/*
 * Supplies the favourites and history page with its counts, its initial kind and the texts of each
 * history row. entradasDoHistorico decides which records count as history. For a kept record,
 * itemDoHistorico finds the catalogue item, which tituloDoHistorico uses as its last source for a
 * title. The other row functions need only the record.
 */
#include "app/browse/regras_da_minha_lista.hpp"

#include <algorithm>

#include "app/browse/regras_do_catalogo.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;
using library::ContentProgressModel;
using library::ContentType;

ContagemDosFavoritos contarFavoritos(const catalogue::CatalogIndex& index, const catalogue::KeySet& chaves,
                                     const catalogue::KeySet& canais) {
  return {favoritesCountOf(index, TipoDeItem::filme, chaves, canais),
          favoritesCountOf(index, TipoDeItem::serie, chaves, canais),
          favoritesCountOf(index, TipoDeItem::canal, chaves, canais)};
}

// An explicit choice wins even when that kind has no favourites. Otherwise the first non-empty
// kind is taken, and with nothing at all the channels.
TipoDeItem tipoAtualDosFavoritos(std::optional<TipoDeItem> escolhido, const ContagemDosFavoritos& c) {
  if (escolhido) return *escolhido;
  if (c.filmes > 0) return TipoDeItem::filme;
  if (c.series > 0) return TipoDeItem::serie;
  return TipoDeItem::canal;
}

std::vector<ContentProgressModel> entradasDoHistorico(std::vector<ContentProgressModel> registros) {
  // Drops channels and records without meaningful progress in place, so the remaining ones keep
  // the provider's order.
  std::erase_if(registros, [](const ContentProgressModel& r) {
    return r.contentType == ContentType::channel || !r.hasMeaningfulProgress();
  });
  return registros;
}

std::optional<ContentItem> itemDoHistorico(const catalogue::CatalogIndex& index, const ContentProgressModel& e) {
  if (e.contentType == ContentType::episode) {
    // An id the index does not know falls through to the title search instead of ending the
    // lookup.
    if (e.seriesId && !e.seriesId->empty())
      if (auto s = index.itemById(TipoDeItem::serie, *e.seriesId)) return s;
    if (e.seriesTitle && !e.seriesTitle->empty()) {
      // A linear pass over the series in which the first exact display name wins, so duplicate
      // names resolve to the earliest.
      for (const ContentItem& s : index.series())
        if (s.displayName() == *e.seriesTitle) return s;
    }
    return std::nullopt;
  }
  if (e.contentType == ContentType::movie) return index.itemById(TipoDeItem::filme, e.contentId);
  // Other content types have no item here.
  return std::nullopt;
}

std::string tituloDoHistorico(const ContentProgressModel& e, const std::optional<ContentItem>& item) {
  // An episode is headed by its series; its own title goes into subtituloDoHistorico.
  if (e.contentType == ContentType::episode && e.seriesTitle) return *e.seriesTitle;
  if (e.contentTitle) return *e.contentTitle;
  if (item) return std::string(item->displayName());
  return {};
}

std::string subtituloDoHistorico(const l10n::AppLocalizations* t, const ContentProgressModel& e) {
  if (e.contentType != ContentType::episode || !e.seasonNumber || !e.episodeNumber) return {};
  const std::string temporada = std::to_string(*e.seasonNumber), episodio = std::to_string(*e.episodeNumber);
  // Season 2, episode 5 gives "T2 · E5" without a message set, and a title then follows after a
  // wider separator.
  const std::string tag = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonEpisodeShort(temporada, episodio); }, "T" + temporada + " · E" + episodio);
  // Without a title the tag stands alone rather than before a dangling separator.
  if (!e.contentTitle || e.contentTitle->empty()) return tag;
  return tag + "  ·  " + *e.contentTitle;
}

double valorDaBarraDoHistorico(const ContentProgressModel& e) {
  // A watched entry shows a full bar even if its position stops short of the end.
  if (e.isWatched()) return 1.0;
  // Keeps an unknown or zero duration out of the division; 600 s of 2400 s gives 0.25.
  if (e.durationSeconds <= 0) return 0.0;
  return std::clamp(double(e.positionSeconds) / double(e.durationSeconds), 0.0, 1.0);
}

std::string dataDoHistorico(const l10n::AppLocalizations* t, const ContentProgressModel& e) {
  // Without a message set the date uses pt_BR, to match the Portuguese fallback text around it.
  const std::string data = l10n::formatDate(e.lastUpdated, "yMMMd", l10n::dateFormatLocale(t ? t->localeName() : "pt_BR"));
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.historyWatchedOn(data); }, "Visto em " + data);
}

}  // namespace narvo::browse
