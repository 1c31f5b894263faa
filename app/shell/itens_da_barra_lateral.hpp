#pragma once
// The one table of the shell's sections: per SecaoDesktop, in its order, the key, the sidebar's
// outlined and filled icons, the Ctrl shortcut and the label message. The sidebar, the shortcut
// help and the shell's key map read it; the section pages are keyed by the same value one layer
// up (app/frame). A section is one row here plus its page. Pure; any thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/l10n/localized_text.hpp"
#include "app/shell/enum_count.hpp"
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::shell {

struct ItemDaBarraLateral {
  SecaoDesktop secao;
  std::string_view chave;  // "inicio": the text form and the widget names
  const char* iconeVazado;
  const char* iconeCheio;
  const char* dica;       // "Ctrl+1": the hint, and the help's caps split at "+"
  std::uint32_t tecla;    // the keysym Ctrl goes with
  l10n::MessageMember rotulo;
  std::string_view rotuloEmbutido;  // while no message set is installed
};

// The seven entries of the scrollable column in order, then configuracoes (kept apart).
inline constexpr std::array kItensDaBarraLateral = {
    ItemDaBarraLateral{SecaoDesktop::inicio, "inicio", "home_outlined", "home_rounded", "Ctrl+1", '1',
                       &l10n::GeneratedMessages::homeTitle, "Início"},
    ItemDaBarraLateral{SecaoDesktop::aoVivo, "aoVivo", "live_tv_outlined", "live_tv_rounded", "Ctrl+2", '2',
                       &l10n::GeneratedMessages::liveTvTitle, "TV Ao Vivo"},
    ItemDaBarraLateral{SecaoDesktop::filmes, "filmes", "movie_outlined", "movie_rounded", "Ctrl+3", '3',
                       &l10n::GeneratedMessages::moviesTitle, "Filmes"},
    ItemDaBarraLateral{SecaoDesktop::series, "series", "video_collection_outlined", "video_collection_rounded",
                       "Ctrl+4", '4', &l10n::GeneratedMessages::seriesTitle, "Séries de TV"},
    ItemDaBarraLateral{SecaoDesktop::jogos, "jogos", "sports_soccer_outlined", "sports_soccer_rounded", "Ctrl+5", '5',
                       &l10n::GeneratedMessages::gamesTitle, "Jogos"},
    ItemDaBarraLateral{SecaoDesktop::minhaLista, "minhaLista", "bookmark_border_rounded", "bookmark_rounded",
                       "Ctrl+6", '6', &l10n::GeneratedMessages::myStuffTitle, "Minhas Coisas"},
    ItemDaBarraLateral{SecaoDesktop::downloads, "downloads", "download_outlined", "download_rounded", "Ctrl+7", '7',
                       &l10n::GeneratedMessages::downloadsTitle, "Downloads"},
    ItemDaBarraLateral{SecaoDesktop::configuracoes, "configuracoes", "settings_outlined", "settings_rounded",
                       "Ctrl+,", ',', &l10n::GeneratedMessages::settingsTitle, "Configurações"},
};
static_assert(listsEveryValueInOrder<SecaoDesktop>(kItensDaBarraLateral, &ItemDaBarraLateral::secao),
              "one row per SecaoDesktop value, in the enum's order");

inline const std::array<ItemDaBarraLateral, kItensDaBarraLateral.size()>& itensDaBarraLateral() {
  return kItensDaBarraLateral;
}
inline const ItemDaBarraLateral& itemDaSecao(SecaoDesktop secao) {
  return kItensDaBarraLateral[static_cast<std::size_t>(secao)];
}

// The section's label in `textos` (null: the built-in text), or in the current message set.
inline std::string rotuloDaSecao(const l10n::AppLocalizations* textos, SecaoDesktop secao) {
  return l10n::localizedOr(textos, itemDaSecao(secao).rotulo, itemDaSecao(secao).rotuloEmbutido);
}
inline std::string rotuloDaSecao(SecaoDesktop secao) {
  return l10n::localizedOr(itemDaSecao(secao).rotulo, itemDaSecao(secao).rotuloEmbutido);
}

}  // namespace narvo::shell
