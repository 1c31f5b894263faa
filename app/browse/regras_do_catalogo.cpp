/*
 * Turns filter text into tokens, orders and captions a grid, picks favourites out of the index,
 * and decides which categories parental control hides or locks. The parental rules depend on an
 * order of calls: estadoParentalDe copies the provider's switches, that state goes into a
 * TesteAdultoMemorizado, and the rules then ask that object for both the switches and the verdict
 * on a name. With a default state it answers that nothing is adult, so nothing is hidden, locked
 * or removed.
 */
#include "app/browse/regras_do_catalogo.hpp"

#include <algorithm>

#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

std::string_view name(OrdemDaGrade ordem) {
  switch (ordem) {
    case OrdemDaGrade::recentes: return "recentes";
    case OrdemDaGrade::nome: return "nome";
    case OrdemDaGrade::nota: return "nota";
    case OrdemDaGrade::ano: return "ano";
  }
  // Reached only by a value outside the four enumerators, which then counts as the default order.
  return "recentes";
}

std::string legendaDaOrdem(OrdemDaGrade ordem) {
  const auto t = l10n::currentLocalizations();
  switch (ordem) {
    case OrdemDaGrade::recentes: return l10n::localizedOr(t, &l10n::GeneratedMessages::sortOptionRecentlyAdded, "Adicionados recentemente");
    case OrdemDaGrade::nome: return l10n::localizedOr(t, &l10n::GeneratedMessages::sortOptionName, "Nome");
    case OrdemDaGrade::nota: return l10n::localizedOr(t, &l10n::GeneratedMessages::sortOptionRating, "Avaliação");
    case OrdemDaGrade::ano: return l10n::localizedOr(t, &l10n::GeneratedMessages::sortOptionYear, "Ano");
  }
  return {};
}

// Tokens are copied into owned strings, so the result does not depend on normalizado, which dies
// on return.
std::vector<std::string> filterTokens(std::string_view filterText) {
  const std::string normalizado = catalogue::normalizeSearchText(filterText);
  std::vector<std::string> out;
  for (std::string_view t : catalogue::tokenizeSearchText(catalogue::trimText(normalizado))) out.emplace_back(t);
  return out;
}

// Each token is looked up on its own from the start of the name, so order does not matter and
// matches may overlap: "thematrix" passes for {"matrix", "the"} and also for {"mat", "atr"}.
bool compactNameHasTokens(std::string_view compact, const std::vector<std::string>& tokens) {
  for (const std::string& t : tokens)
    if (compact.find(t) == std::string_view::npos) return false;
  return true;
}

// Going from {"ma"} to {"mat"} gives true, as does {"ma", "tr"} to {"matr"}, where one new token
// covers both old ones. Going back from {"mat"} to {"ma"} gives false, since names outside the old
// result may now match. Empty antigos gives true; empty novos after a non-empty filter gives
// false.
bool filtroEstreita(const std::vector<std::string>& antigos, const std::vector<std::string>& novos) {
  return std::all_of(antigos.begin(), antigos.end(), [&](const std::string& a) {
    return std::any_of(novos.begin(), novos.end(), [&](const std::string& n) { return n.find(a) != std::string::npos; });
  });
}

std::vector<ContentItem> sortCatalogItems(const std::vector<ContentItem>& items, OrdemDaGrade ordem) {
  std::vector<ContentItem> out = items;
  switch (ordem) {
    case OrdemDaGrade::recentes: {
      // An item without a date gets 0 rather than being left out, so the comparator has a number
      // for both sides and stays a strict ordering, as std::sort requires.
      const auto ms = [](const ContentItem& i) {
        const auto a = i.addedAt();
        return a ? a->time_since_epoch().count() : 0;
      };
      std::sort(out.begin(), out.end(), [&](const ContentItem& a, const ContentItem& b) { return ms(a) > ms(b); });
      break;
    }
    case OrdemDaGrade::nome:
      std::sort(out.begin(), out.end(),
                [](const ContentItem& a, const ContentItem& b) { return a.searchName() < b.searchName(); });
      break;
    case OrdemDaGrade::nota:
      std::sort(out.begin(), out.end(), [](const ContentItem& a, const ContentItem& b) {
        return a.rating().value_or(0) > b.rating().value_or(0);
      });
      break;
    case OrdemDaGrade::ano:
      std::sort(out.begin(), out.end(),
                [](const ContentItem& a, const ContentItem& b) { return a.year().value_or(0) > b.year().value_or(0); });
      break;
  }
  return out;
}

std::string specialCategoryCaption(const l10n::AppLocalizations* t, std::string_view nome) {
  const std::string_view n = catalogue::trimText(nome);
  // The comparison is on exact bytes, so the heart matches only when followed by its variation
  // selector U+FE0F, and the star only without one.
  if (n == "Favoritos" || n == "\u2764\uFE0F Favoritos" || n == "\u2B50 Favoritos")
    return l10n::localizedOr(t, &l10n::GeneratedMessages::favoritesTitle, "Favoritos");
  if (n == "Sem Categoria") return l10n::localizedOr(t, &l10n::GeneratedMessages::uncategorizedCaption, "Sem categoria");
  if (n == "Outros") return l10n::localizedOr(t, &l10n::GeneratedMessages::othersCaption, "Outros");
  if (n == "Top 10 Hoje") return l10n::localizedOr(t, &l10n::GeneratedMessages::topTenTodayCaption, "Top 10 de hoje");
  if (n == "Em destaque" || n == "Destaques") return l10n::localizedOr(t, &l10n::GeneratedMessages::featuredLabel, "Em destaque");
  if (n == "Continue Assistindo") return l10n::localizedOr(t, &l10n::GeneratedMessages::continueWatchingTitle, "Continuar Assistindo");
  if (n == "Canais Recentes") return l10n::localizedOr(t, &l10n::GeneratedMessages::recentChannelsTitle, "Canais Recentes");
  if (n == "Baixados" || n == "\u2B07\uFE0F Baixados") return l10n::localizedOr(t, &l10n::GeneratedMessages::downloadedCategoryName, "Baixados");
  if (n == "Assistidos") return l10n::localizedOr(t, &l10n::GeneratedMessages::watchedCategoryName, "Assistidos");
  // Returns nome and not the trimmed n, so an ordinary category keeps its surrounding spaces.
  return std::string(nome);
}

namespace {
bool isFavourite(const ContentItem& item, const catalogue::KeySet& keys, const catalogue::KeySet& channels) {
  return item.kind() == TipoDeItem::canal ? channels.contains(item.id()) : keys.contains(item.key());
}
}  // namespace

std::vector<ContentItem> favoritesOf(const catalogue::CatalogIndex& index, TipoDeItem kind,
                                     const catalogue::KeySet& favoriteKeys, const catalogue::KeySet& favoriteChannelIds) {
  std::vector<ContentItem> out;
  const catalogue::KeySet& set = kind == TipoDeItem::canal ? favoriteChannelIds : favoriteKeys;
  // With no favourites for this kind the scan over its items is skipped.
  if (set.empty()) return out;
  for (const ContentItem& item : index.items(kind))
    if (isFavourite(item, favoriteKeys, favoriteChannelIds)) out.push_back(item);
  return out;
}

std::size_t favoritesCountOf(const catalogue::CatalogIndex& index, TipoDeItem kind,
                             const catalogue::KeySet& favoriteKeys, const catalogue::KeySet& favoriteChannelIds) {
  const catalogue::KeySet& set = kind == TipoDeItem::canal ? favoriteChannelIds : favoriteKeys;
  if (set.empty()) return 0;
  // Few favourites among many items: look each one up instead of scanning the kind.
  std::size_t n = 0;
  // Movie and series keys share one set, so the prefix both selects the kind and is cut off to get
  // the index id: "movie_42" counts for filme as id "42" and is passed over for serie. Channel
  // keys are already bare ids and go to the lookup whole. A favourite no longer in the index is
  // not counted, which keeps the number in step with favoritesOf.
  for (const std::string& k : set.keys()) {
    std::string_view id = k;
    if (kind == TipoDeItem::filme) {
      if (!id.starts_with("movie_")) continue;
      id.remove_prefix(6);
    } else if (kind == TipoDeItem::serie) {
      if (!id.starts_with("series_")) continue;
      id.remove_prefix(7);
    }
    if (index.itemById(kind, id)) ++n;
  }
  return n;
}

EstadoParental estadoParentalDe(const settings::ParentalControlProvider* p) {
  EstadoParental e;
  // The default state has every switch off and no test function, which adulto treats as never
  // adult.
  if (!p) return e;
  e.temPin = p->hasPin();
  e.ligado = p->enabled();
  e.filtroAdulto = p->blockAdult();
  // The function holds the raw pointer, so the provider must outlive every copy of this state. The
  // switches above are copies and do not follow later changes in the provider; the caller has to
  // take a new state.
  e.testeAdulto = [p](const std::string& nome) { return p->isAdultTitleBlocked(nome); };
  return e;
}

bool categoriaOculta(TesteAdultoMemorizado& teste, std::string_view chave, std::string_view titulo,
                     const std::set<std::string, std::less<>>& desbloqueadas) {
  const EstadoParental& e = teste.estado();
  if (!e.temPin || !e.ligado || !e.filtroAdulto) return false;
  return teste.adulto(titulo) && !desbloqueadas.contains(chave);
}

// Checks only the PIN itself, because adulto already returns false unless control and filter are
// both on.
bool categoriaBloqueada(TesteAdultoMemorizado& teste, std::string_view chave, std::string_view titulo,
                        const std::set<std::string, std::less<>>& desbloqueadas) {
  if (!teste.estado().temPin) return false;
  return teste.adulto(titulo) && !desbloqueadas.contains(chave);
}

// The check up front repeats the one in categoriaOculta to avoid walking the sections when none
// can be hidden. Sections are judged by key as well as title, but the result holds titles, which
// is what callers compare with.
std::set<std::string, std::less<>> titulosOcultos(const std::vector<catalogue::CategorySection>& secoes,
                                                  TesteAdultoMemorizado& teste,
                                                  const std::set<std::string, std::less<>>& desbloqueadas) {
  std::set<std::string, std::less<>> out;
  const EstadoParental& e = teste.estado();
  if (!e.temPin || !e.ligado || !e.filtroAdulto) return out;
  for (const auto& s : secoes)
    if (categoriaOculta(teste, s.key, s.title, desbloqueadas)) out.insert(s.title);
  return out;
}

// Works in place on all three lists and takes no unlocked keys, so unlocking a category on a page
// does not bring its items back into the search. The verdict is on the item's category name, not
// its own title.
void filtrarResultadosAdultos(catalogue::CatalogSearchResult& r, TesteAdultoMemorizado& teste) {
  if (!teste.estado().temPin) return;
  const auto adulto = [&teste](const ContentItem& i) { return teste.adulto(i.categoryName()); };
  for (auto* lista : {&r.movies, &r.series, &r.channels}) std::erase_if(*lista, adulto);
}

}  // namespace narvo::browse
