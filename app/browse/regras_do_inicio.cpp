/*
 * Chooses what the start page shows from the catalogue index, the trending rows and the watch
 * history. ocultosDoInicio comes first: it collects the hidden category titles per kind, and the
 * slides, category rows, continue-watching cards and channel row all take that result to leave
 * hidden titles out. The choosing functions keep no state between calls; those that must not
 * repeat a title carry a local set of seen keys. Captions come from a message set when there is
 * one and from built-in Portuguese otherwise.
 */
#include "app/browse/regras_do_inicio.hpp"

#include <algorithm>
#include <set>

#include "app/browse/poster_grid_sizing.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::CatalogIndex;
using catalogue::CategorySection;
using catalogue::ContentItem;
using catalogue::TipoDeItem;
using library::ContentType;
using library::ContinueWatchingItem;

// A page 900 high gives 540; one of 600 would give 360 and is raised to 400; one of 1100 would
// give 660 and is cut to 620.
double alturaDoCarrossel(double alturaDaPagina) { return std::clamp(0.6 * alturaDaPagina, 400.0, 620.0); }

// With the 2/3 poster ratio, a card 160 wide gets 240 for the poster plus the fixed 54, so 294.
double alturaDoCartaoDoInicio(double c) { return c / kPosterRatio + 54; }

OcultosDoInicio ocultosDoInicio(const CatalogIndex& index, TesteAdultoMemorizado& teste) {
  // No key counts as unlocked here, so a category unlocked on another page stays hidden on the
  // start page.
  const std::set<std::string, std::less<>> nenhuma;
  OcultosDoInicio o;
  o.filmes = titulosOcultos(index.movieSections(), teste, nenhuma);
  o.series = titulosOcultos(index.seriesSections(), teste, nenhuma);
  o.canais = titulosOcultos(index.channelSections(), teste, nenhuma);
  return o;
}

bool addSlideCandidate(std::vector<ContentItem>& slides, std::unordered_set<std::string>& vistos,
                       const ContentItem& item, const OcultosDoInicio& ocultos) {
  // The kind is part of the key because a movie and a series may carry the same id; "7" alone
  // would make the second look like a repeat.
  std::string chave = std::string(catalogue::name(item.kind())) + ":" + std::string(item.id());
  if (vistos.contains(chave) || !catalogue::hasImage(item) || ocultos.oculto(item)) return false;
  // Marked only after acceptance, so a refused candidate is not recorded as seen.
  vistos.insert(std::move(chave));
  slides.push_back(item);
  return true;
}

std::vector<ContentItem> featuredSlides(const TrendingRowData& trendingMovies, const TrendingRowData& trendingSeries,
                                        const CatalogIndex& index, const OcultosDoInicio& ocultos) {
  // An empty trending list is replaced for its own kind only, so trending movies can stand beside
  // top-rated series.
  const std::vector<ContentItem> filmes = !trendingMovies.items.empty()
                                              ? trendingMovies.items
                                              : index.topRated(TipoDeItem::filme, 12, ocultos.filmes);
  const std::vector<ContentItem> series = !trendingSeries.items.empty()
                                              ? trendingSeries.items
                                              : index.topRated(TipoDeItem::serie, 12, ocultos.series);
  std::vector<ContentItem> slides;
  std::unordered_set<std::string> vistos;
  // Only the first six of each list are tried, and a refused candidate is not replaced from
  // further down. If all twelve pass, the cut to 7 below leaves four movies and three series.
  for (std::size_t j = 0; j < 6; ++j) {
    if (j < filmes.size()) addSlideCandidate(slides, vistos, filmes[j], ocultos);
    if (j < series.size()) addSlideCandidate(slides, vistos, series[j], ocultos);
  }
  // The newest movies go through the same check, so those already shown are not repeated. The
  // result can still be shorter than 4, or empty.
  if (slides.size() < 4)
    for (const auto& item : index.recentlyAdded(TipoDeItem::filme, 6, ocultos.filmes))
      addSlideCandidate(slides, vistos, item, ocultos);
  if (slides.size() > kLimiteDeSlides) slides.erase(slides.begin() + kLimiteDeSlides, slides.end());
  return slides;
}

// The returned pointers refer to the index's own sections, so they are valid only while that index
// lives. Three movie sections and one series section come out as movie, series, movie, movie.
std::vector<const CategorySection*> categoryRows(const CatalogIndex& index, const OcultosDoInicio& ocultos) {
  const auto primeiras = [](const std::vector<CategorySection>& secoes, const CatalogIndex::CategoryTitles& escondidas) {
    std::vector<const CategorySection*> out;
    for (const auto& s : secoes) {
      // Counts accepted sections, so skipped ones do not use up a place.
      if (out.size() == kCategoriasPorTipoNoInicio) break;
      // The adult-name check applies whatever the parental switches say; escondidas adds what
      // those switches hide.
      if (catalogue::isAdultCategoryName(s.title) || escondidas.contains(s.title)) continue;
      out.push_back(&s);
    }
    return out;
  };
  const auto filmes = primeiras(index.movieSections(), ocultos.filmes);
  const auto series = primeiras(index.seriesSections(), ocultos.series);
  std::vector<const CategorySection*> out;
  for (std::size_t j = 0; j < std::max(filmes.size(), series.size()); ++j) {
    if (j < filmes.size()) out.push_back(filmes[j]);
    if (j < series.size()) out.push_back(series[j]);
  }
  return out;
}

std::vector<ContentItem> itensDaFileiraDeCategoria(const CategorySection& secao) {
  const std::size_t n = std::min(secao.items.size(), kLimiteDaFileiraDoInicio);
  return {secao.items.begin(), secao.items.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::string tituloDaFileiraDeCategoria(const l10n::AppLocalizations* t, const CategorySection& secao) {
  // Only the "serie" prefix is tested; a section with any other key is titled as movies.
  const bool serie = secao.key.starts_with("serie");
  std::string tipo = t ? (serie ? t->seriesTitle() : t->moviesTitle()) : (serie ? "Séries" : "Filmes");
  return tipo + " · " + specialCategoryCaption(t, secao.title);
}

std::vector<EntradaDeContinuar> continueWatchingEntries(const std::vector<ContinueWatchingItem>& lista,
                                                        const CatalogIndex& index, const OcultosDoInicio& ocultos) {
  std::vector<EntradaDeContinuar> out;
  for (const auto& e : lista) {
    std::optional<ContentItem> item;
    if (e.contentType == ContentType::channel) continue;
    if (e.contentType == ContentType::episode) {
      if (e.seriesId && !e.seriesId->empty()) item = index.itemById(TipoDeItem::serie, *e.seriesId);
      // The title is tried only when the id is missing, empty or not in the index. It is a linear
      // scan with an exact comparison, and the first of several series with the same name wins.
      if (!item && e.seriesTitle) {
        for (const auto& s : index.series())
          if (s.displayName() == *e.seriesTitle) {
            item = s;
            break;
          }
      }
    } else {
      item = index.itemById(TipoDeItem::filme, e.id);
    }
    if (!item || ocultos.oculto(*item)) continue;
    out.push_back({std::move(*item), e});
  }
  return out;
}

std::optional<double> progressoDaEntrada(const ContinueWatchingItem& e) {
  // Also avoids dividing by zero. The quotient is not clamped, so a position past the duration
  // gives more than 1.
  if (e.progress.durationSeconds <= 0) return std::nullopt;
  return static_cast<double>(e.progress.positionSeconds) / static_cast<double>(e.progress.durationSeconds);
}

std::string legendaDeContinuar(const l10n::AppLocalizations* t, const ContinueWatchingItem& e) {
  // A position past the end counts as nothing left instead of a negative time. With duration 3600
  // and position 1750, 1850 seconds remain, and whole-minute division gives 30.
  const std::int64_t restante = std::max<std::int64_t>(0, e.progress.durationSeconds - e.progress.positionSeconds);
  const std::int64_t minutos = restante / 60;
  if (e.contentType == ContentType::episode && e.seasonNumber && e.episodeNumber) {
    const std::string temporada = std::to_string(*e.seasonNumber), episodio = std::to_string(*e.episodeNumber);
    std::string se = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonEpisodeShort(temporada, episodio); }, "T" + temporada + " · E" + episodio);
    return se + "  ·  " + std::to_string(minutos) + " min";
  }
  // Under a minute left would read as 0, so it is raised to 1 here. The episode form above shows
  // the plain quotient and can say 0 min.
  const std::string falta = std::to_string(std::max<std::int64_t>(1, minutos)) + " min";
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.timeRemaining(falta); }, "Restam " + falta);
}

std::vector<ContentItem> recentChannelEntries(const std::vector<ContinueWatchingItem>& recentes,
                                              const CatalogIndex& index, const catalogue::KeySet& favoriteChannelIds,
                                              const OcultosDoInicio& ocultos) {
  std::vector<ContentItem> out;
  std::unordered_set<std::string> vistos;
  // Shared by both loops, so a favourite that was also watched recently keeps its earlier place.
  // insert reports whether the id was new, which makes the test and the marking one step.
  const auto juntar = [&](const ContentItem& canal) {
    if (ocultos.oculto(canal) || !vistos.insert(std::string(canal.id())).second) return;
    out.push_back(canal);
  };
  for (const auto& e : recentes)
    if (auto canal = index.itemById(TipoDeItem::canal, e.id)) juntar(*canal);
  // For channels favoritesOf reads only the id set, so the key set can be empty.
  for (const auto& canal : favoritesOf(index, TipoDeItem::canal, catalogue::KeySet{}, favoriteChannelIds)) juntar(canal);
  return out;
}

TextosDoInicio textosDoInicio() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  // The values fill the members of TextosDoInicio by position. All are strings, so a swapped pair
  // would compile and show the wrong caption: keep this order equal to the declaration. Reading t
  // once gives every caption the same message set.
  return {l10n::localizedOr(t, &M::continueWatchingTitle, "Continuar Assistindo"),
          l10n::localizedOr(t, &M::recentChannelsTitle, "Canais Recentes"),
          l10n::localizedOr(t, &M::moviesAddedRecently, "Filmes adicionados recentemente"),
          l10n::localizedOr(t, &M::seriesAddedRecently, "Séries adicionadas recentemente"),
          l10n::localizedOr(t, &M::topRatedMovies, "Filmes mais bem avaliados"),
          l10n::localizedOr(t, &M::topRatedSeries, "Séries mais bem avaliadas"),
          l10n::localizedOr(t, &M::viewAllAction, "Ver tudo"),
          l10n::localizedOr(t, &M::moviesTitle, "Filmes"),
          l10n::localizedOr(t, &M::seriesTitle, "Séries"),
          l10n::localizedOr(t, &M::emptyListTitle, "Ainda não há nada para mostrar"),
          l10n::localizedOr(t, &M::addList, "Adicionar uma lista"),
          l10n::localizedOr(t, &M::refreshAction, "Atualizar"),
          l10n::localizedOr(t, &M::playAction, "Reproduzir"),
          l10n::localizedOr(t, &M::heroMoreInfo, "Mais informações"),
          l10n::localizedOr(t, &M::previousAction, "Anterior"),
          l10n::localizedOr(t, &M::nextAction, "Próximo")};
}

}  // namespace narvo::browse
