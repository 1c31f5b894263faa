#include "app/browse/regras_da_minha_lista.hpp"

#include <algorithm>

#include "app/browse/regras_do_catalogo.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;
using library::ContentProgressModel;
using library::ContentType;

std::size_t ContagemDosFavoritos::de(TipoDeItem kind) const {
  switch (kind) {
    case TipoDeItem::filme: return filmes;
    case TipoDeItem::serie: return series;
    case TipoDeItem::canal: return canais;
  }
  return 0;
}

ContagemDosFavoritos contarFavoritos(const catalogue::CatalogIndex& index, const catalogue::KeySet& chaves,
                                     const catalogue::KeySet& canais) {
  return {favoritesCountOf(index, TipoDeItem::filme, chaves, canais),
          favoritesCountOf(index, TipoDeItem::serie, chaves, canais),
          favoritesCountOf(index, TipoDeItem::canal, chaves, canais)};
}

TipoDeItem tipoAtualDosFavoritos(std::optional<TipoDeItem> escolhido, const ContagemDosFavoritos& c) {
  if (escolhido) return *escolhido;
  if (c.filmes > 0) return TipoDeItem::filme;
  if (c.series > 0) return TipoDeItem::serie;
  return TipoDeItem::canal;
}

std::vector<ContentProgressModel> entradasDoHistorico(std::vector<ContentProgressModel> registros) {
  std::erase_if(registros, [](const ContentProgressModel& r) {
    return r.contentType == ContentType::channel || !r.hasMeaningfulProgress();
  });
  return registros;
}

std::optional<ContentItem> itemDoHistorico(const catalogue::CatalogIndex& index, const ContentProgressModel& e) {
  if (e.contentType == ContentType::episode) {
    if (e.seriesId && !e.seriesId->empty())
      if (auto s = index.itemById(TipoDeItem::serie, *e.seriesId)) return s;
    if (e.seriesTitle && !e.seriesTitle->empty()) {
      for (const ContentItem& s : index.series())
        if (s.displayName() == *e.seriesTitle) return s;
    }
    return std::nullopt;
  }
  if (e.contentType == ContentType::movie) return index.itemById(TipoDeItem::filme, e.contentId);
  return std::nullopt;
}

std::string tituloDoHistorico(const ContentProgressModel& e, const std::optional<ContentItem>& item) {
  if (e.contentType == ContentType::episode && e.seriesTitle) return *e.seriesTitle;
  if (e.contentTitle) return *e.contentTitle;
  if (item) return std::string(item->displayName());
  return {};
}

std::string subtituloDoHistorico(const l10n::AppLocalizations* t, const ContentProgressModel& e) {
  if (e.contentType != ContentType::episode || !e.seasonNumber || !e.episodeNumber) return {};
  const std::string temporada = std::to_string(*e.seasonNumber), episodio = std::to_string(*e.episodeNumber);
  const std::string tag = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonEpisodeShort(temporada, episodio); }, "T" + temporada + " · E" + episodio);
  // Without a title the tag stands alone rather than before a dangling separator.
  if (!e.contentTitle || e.contentTitle->empty()) return tag;
  return tag + "  ·  " + *e.contentTitle;
}

double valorDaBarraDoHistorico(const ContentProgressModel& e) {
  if (e.isWatched()) return 1.0;
  if (e.durationSeconds <= 0) return 0.0;
  return std::clamp(double(e.positionSeconds) / double(e.durationSeconds), 0.0, 1.0);
}

std::string dataDoHistorico(const l10n::AppLocalizations* t, const ContentProgressModel& e) {
  const std::string data = l10n::formatDate(e.lastUpdated, "yMMMd", l10n::dateFormatLocale(t ? t->localeName() : "pt_BR"));
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.historyWatchedOn(data); }, "Visto em " + data);
}

// ---- HistoricoDaMinhaLista ----------------------------------------------------------------------

HistoricoDaMinhaLista::HistoricoDaMinhaLista(std::shared_ptr<library::ContentProgressProvider> provedor,
                                             core::Clock* clock, std::function<void()> mudou)
    : provedor_(std::move(provedor)),
      clock_(clock ? clock : &core::defaultClock()),
      mudou_(std::move(mudou)),
      espera_(*clock_) {}

HistoricoDaMinhaLista::~HistoricoDaMinhaLista() {
  vivo_.revoke();
  espera_.cancel();
  if (provedor_ && ouvinte_) provedor_->removeListener(ouvinte_);
}

void HistoricoDaMinhaLista::iniciar() {
  if (!provedor_ || ouvinte_) return;
  ouvinte_ = provedor_->addListener([this] { onProgressChanged(); });
  core::detach(reloadHistory(), "HistoricoDaMinhaLista.reloadHistory");
}

void HistoricoDaMinhaLista::onProgressChanged() {
  espera_.cancel();
  espera_.start(kEsperaDaRecargaDoHistorico,
                [this] { core::detach(reloadHistory(), "HistoricoDaMinhaLista.reloadHistory"); });
}

core::Task<void> HistoricoDaMinhaLista::reloadHistory() {
  if (!provedor_) co_return;
  auto vivo = vivo_.token();
  auto provedor = provedor_;
  ++recargas_;
  std::vector<ContentProgressModel> registros = co_await provedor->getWatchHistory();
  if (!vivo) co_return;
  std::vector<ContentProgressModel> entradas = entradasDoHistorico(std::move(registros));
  // A reload that finds the same records (a change of a channel, a write of the same position)
  // leaves the page as it is.
  if (entradas == historico_ && recargas_ > 1) co_return;
  historico_ = std::move(entradas);
  if (mudou_) mudou_();
}

core::Task<void> HistoricoDaMinhaLista::removeHistoryEntry(std::string contentId) {
  if (!provedor_) co_return;
  auto vivo = vivo_.token();
  auto provedor = provedor_;
  co_await provedor->removeProgress(std::move(contentId));
  if (!vivo) co_return;
  co_await reloadHistory();
}

core::Task<void> HistoricoDaMinhaLista::clearHistory(std::function<core::Task<bool>()> confirmar) {
  if (!provedor_) co_return;
  auto vivo = vivo_.token();
  auto provedor = provedor_;
  const bool sim = co_await confirmar();
  if (!vivo || !sim) co_return;
  const std::vector<ContentProgressModel> copia = historico_;
  for (const ContentProgressModel& e : copia) co_await provedor->removeProgress(e.contentId);
  if (!vivo) co_return;
  co_await reloadHistory();
}

}  // namespace narvo::browse
