/*
 * Gathers the texts of the favourites and history page into one struct, each with a Portuguese
 * fallback of its own.
 */
#include "app/browse/ui/pecas_da_minha_lista.hpp"

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse::detail {

// Returns the texts by value, as they are at the time of the call; a caller has to call again to
// pick up another language.
TextosDaMinhaLista textosDaMinhaLista() {
  using M = l10n::GeneratedMessages;
  // Fetched once, so that the texts of one result come from the same localizations.
  const auto t = l10n::currentLocalizations();
  // Values are matched to the struct by position. A text added or moved here needs the same change
  // in the struct's declaration, or labels end up in each other's places.
  return {l10n::localizedOr(t, &M::myStuffTitle, "Minhas Coisas"),
          l10n::localizedOr(t, &M::myStuffSubtitle, "Seus favoritos e o que você assistiu."),
          l10n::localizedOr(t, &M::favoritesTitle, "Favoritos"),
          l10n::localizedOr(t, &M::watchHistoryTitle, "Histórico"),
          l10n::localizedOr(t, &M::moviesTitle, "Filmes"),
          l10n::localizedOr(t, &M::seriesTitle, "Séries de TV"),
          l10n::localizedOr(t, &M::channelsTitle, "Canais"),
          l10n::localizedOr(t, &M::clearWatchHistory, "Limpar histórico"),
          l10n::localizedOr(t, &M::clearHistoryTitle, "Limpar o histórico inteiro?"),
          l10n::localizedOr(t, &M::clearHistoryMessage, "O seu progresso em filmes e episódios é removido deste computador."),
          l10n::localizedOr(t, &M::backAction, "Voltar"),
          l10n::localizedOr(t, &M::noFavoritesYet, "Nenhum favorito ainda"),
          l10n::localizedOr(t, &M::favoritesEmptyHint, "Use o coração em um filme, série ou canal para achar aqui."),
          l10n::localizedOr(t, &M::historyEmptyTitle, "Nada assistido ainda"),
          l10n::localizedOr(t, &M::historyEmptyHint, "Os filmes e episódios que você começar aparecem aqui."),
          l10n::localizedOr(t, &M::playAction, "Reproduzir"),
          l10n::localizedOr(t, &M::continueAction, "Continuar"),
          l10n::localizedOr(t, &M::removeFromHistory, "Remover do histórico")};
}

}  // namespace narvo::browse::detail
