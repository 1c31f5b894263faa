/*
 * Builds a trending row: trendingItems asks the given source for matches for the active account,
 * and trendingRowDataOf turns them into catalogue items. Matches without a flag go first by rank,
 * and flagged ones fill the remaining places. Failure at any step gives an empty row, not an
 * error.
 */
#include "app/browse/trending_items.hpp"

#include <algorithm>
#include <set>

#include "app/catalogue_data/trending_match.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

TrendingRowData trendingRowDataOf(const std::vector<catalogue_data::TrendingMatch>& matches,
                                  const catalogue::CatalogIndex& index, TipoDeItem kind) {
  std::vector<const catalogue_data::TrendingMatch*> genuinas, reservas;
  for (const auto& m : matches) (catalogue_data::isUnflaggedTrendingMatch(m) ? genuinas : reservas).push_back(&m);
  // Equal ranks keep the service's order.
  std::stable_sort(genuinas.begin(), genuinas.end(),
                   [](const catalogue_data::TrendingMatch* a, const catalogue_data::TrendingMatch* b) { return catalogue_data::compareByRank(*a, *b); });
  TrendingRowData r;
  // Set from the input, so one flagged match is enough even if the limit keeps it out of the row.
  r.usedFallback = !reservas.empty();
  static const core::RowKey kStreamId = core::internRowKey("stream_id");
  static const core::RowKey kSeriesId = core::internRowKey("series_id");
  std::set<std::string> tomados;
  auto tomar = [&](const catalogue_data::TrendingMatch& m) {
    // The row number is checked against the table before catalogueRow reads it.
    if (r.items.size() >= kTrendingRowLimit || !m.rows || m.row >= m.rows->size()) return;
    auto linha = m.catalogueRow();
    std::optional<std::string> id = catalogue::fieldText(linha.get(kStreamId));
    // The series id is read only when the row has no usable stream id.
    if (!id || id->empty()) id = catalogue::fieldText(linha.get(kSeriesId));
    if (!id || id->empty() || tomados.count(*id)) return;
    auto item = index.itemById(kind, *id);
    if (!item) return;
    // Marked only once found in the index. As unflagged matches run first, they win over a flagged
    // match for the same id.
    tomados.insert(*id);
    r.items.push_back(std::move(*item));
  };
  for (auto* m : genuinas) tomar(*m);
  for (auto* m : reservas) tomar(*m);
  return r;
}

// The parameters are taken by value so that they live in the coroutine frame; the shared pointer
// keeps the index alive across the wait.
core::Task<TrendingRowData> trendingItems(std::shared_ptr<const catalogue::CatalogIndex> index, TipoDeItem kind,
                                          FonteDeTendencias fonte) {
  try {
    if (kind == TipoDeItem::canal || !index || !fonte.contaAtiva || !fonte.buscar) co_return TrendingRowData{};
    std::optional<std::string> conta = fonte.contaAtiva();
    if (!conta) co_return TrendingRowData{};
    core::Task<std::vector<catalogue_data::TrendingMatch>> pedido = fonte.buscar(kind, *conta, kTrendingRowLimit);
    std::vector<catalogue_data::TrendingMatch> matches = co_await pedido;
    co_return trendingRowDataOf(matches, *index, kind);
  } catch (...) {
    co_return TrendingRowData{};
  }
}

std::string trendingRowTitle(const l10n::AppLocalizations* t, TipoDeItem kind, bool usedFallback) {
  const bool filme = kind == TipoDeItem::filme;
  // The fallback title is the section name plus a caption, such as "Filmes · Em destaque", and so
  // does not call the row trending.
  if (usedFallback) {
    std::string secao = t ? (filme ? t->moviesTitle() : t->seriesTitle()) : (filme ? "Filmes" : "Séries");
    return secao + " · " + l10n::localizedOr(t, &l10n::GeneratedMessages::featuredLabel, "Em destaque");
  }
  if (t) return filme ? t->trendingMoviesTitle() : t->trendingSeriesTitle();
  return filme ? "Filmes em alta" : "Séries em alta";
}

}  // namespace narvo::browse
