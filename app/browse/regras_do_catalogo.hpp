#pragma once
// The rules of the catalogue pages and the search that other browsing screens share: the filter
// match, the four grid orders, the captions of the special category names, the favourites of a
// kind, and the hidden and locked category rules over the adult test kept per category name.
// Headless. Main loop unless a function says otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/catalogue/key_set.hpp"

namespace narvo::l10n {
class AppLocalizations;
}
namespace narvo::settings {
class ParentalControlProvider;
}

namespace narvo::browse {

// The orders of a grid, in menu order; recentes is the default.
enum class OrdemDaGrade : std::uint8_t { recentes, nome, nota, ano };
inline constexpr OrdemDaGrade kOrdensDaGrade[] = {OrdemDaGrade::recentes, OrdemDaGrade::nome, OrdemDaGrade::nota,
                                                   OrdemDaGrade::ano};
std::string_view name(OrdemDaGrade ordem);
// The menu caption of an order (the current message set, else Portuguese).
std::string legendaDaOrdem(OrdemDaGrade ordem);

// The selection values of the catalogue page that are not category keys.
inline constexpr std::string_view kSelecaoTodos = "__todos__";
inline constexpr std::string_view kSelecaoFavoritos = "__favoritos__";

// The tokens of a filter text: tokenizeSearchText of its normalised, trimmed form. The page
// matches them with catalogue::matchesSearchTokens over a searchName, or, on precomputed compact
// names, with compactNameHasTokens.
std::vector<std::string> filterTokens(std::string_view filterText);
// True when tokens is empty or every token is a substring of a name already normalised and
// compacted (ContentItem::compactSearchName). Any thread.
bool compactNameHasTokens(std::string_view compact, const std::vector<std::string>& tokens);
// True when every old token is inside some new token: whatever matches the new tokens matched
// the old ones, so the new filter may narrow the old result.
bool filtroEstreita(const std::vector<std::string>& antigos, const std::vector<std::string>& novos);

// A sorted copy: recentes newest addedAt first, nome by searchName in code-unit order, nota and
// ano highest first; missing values count as 0 (last). Ties in no defined order.
std::vector<catalogue::ContentItem> sortCatalogItems(const std::vector<catalogue::ContentItem>& items, OrdemDaGrade ordem);

// The caption of a special category name (compared trimmed, exactly), else the name unchanged.
// Without a message set the built-in Portuguese captions.
std::string specialCategoryCaption(const l10n::AppLocalizations* textos, std::string_view nome);

// The items of one kind in catalogue order that are favourites: a channel by its id in
// favoriteChannelIds, a movie or series by its key in favoriteKeys.
std::vector<catalogue::ContentItem> favoritesOf(const catalogue::CatalogIndex& index, catalogue::TipoDeItem kind,
                                                const catalogue::KeySet& favoriteKeys,
                                                const catalogue::KeySet& favoriteChannelIds);
// The count of the same, without building the list.
std::size_t favoritesCountOf(const catalogue::CatalogIndex& index, catalogue::TipoDeItem kind,
                             const catalogue::KeySet& favoriteKeys, const catalogue::KeySet& favoriteChannelIds);

// The provider's parental state, taken at once (none: every switch off).
EstadoParental estadoParentalDe(const settings::ParentalControlProvider* provedor);

// Hidden from "__todos__" and the trending row: a PIN exists, control and adult filter are on,
// the name is adult and the key is not unlocked on this page.
bool categoriaOculta(TesteAdultoMemorizado& teste, std::string_view chave, std::string_view titulo,
                     const std::set<std::string, std::less<>>& desbloqueadas);
// Shown with a lock and asking the PIN when chosen: a PIN exists, the name is adult (which needs
// both switches on) and the key is not unlocked.
bool categoriaBloqueada(TesteAdultoMemorizado& teste, std::string_view chave, std::string_view titulo,
                        const std::set<std::string, std::less<>>& desbloqueadas);
// The titles of the hidden categories of a kind (empty when nothing is hidden).
std::set<std::string, std::less<>> titulosOcultos(const std::vector<catalogue::CategorySection>& secoes,
                                                  TesteAdultoMemorizado& teste,
                                                  const std::set<std::string, std::less<>>& desbloqueadas);

// The search results without the items of adult categories while a PIN exists.
void filtrarResultadosAdultos(catalogue::CatalogSearchResult& resultado, TesteAdultoMemorizado& teste);

}  // namespace narvo::browse
