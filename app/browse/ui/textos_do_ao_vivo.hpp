/*
 * Gathers the live page's strings in one struct, each taken from the current message set or,
 * failing that, from a built-in Portuguese text.
 */
#pragma once
// The live page's texts, shared by its layout and its updates.
#include <string>

#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

struct TextosDoAoVivo {
  std::string pastas, canais, favoritas, semCanais, busca, escolha, canal, adicionar, remover, telaCheia;
};

inline TextosDoAoVivo textosDoAoVivo() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  // The values are matched to the members by position, so this order must follow the struct's.
  // Since every member is a string, two swapped lines would still compile and put each text in the
  // other's place.
  return {l10n::localizedOr(t, &M::categoriesTitle, "Categorias"),
          l10n::localizedOr(t, &M::channelsTitle, "Canais"),
          l10n::localizedOr(t, &M::favoritesTitle, "Favoritos"),
          l10n::localizedOr(t, &M::liveNoChannelsMessage, "Nenhum canal para mostrar"),
          l10n::localizedOr(t, &M::searchChannelsHint, "Pesquisar canais..."),
          l10n::localizedOr(t, &M::liveTvPickChannelHint, "Escolha um canal para começar a assistir"),
          l10n::localizedOr(t, &M::channelLabel, "Canal"),
          l10n::localizedOr(t, &M::addToFavorites, "Adicionar aos Favoritos"),
          l10n::localizedOr(t, &M::removeFromFavorites, "Remover dos Favoritos"),
          l10n::localizedOr(t, &M::fullscreenAction, "Tela cheia")};
}

}  // namespace narvo::browse
