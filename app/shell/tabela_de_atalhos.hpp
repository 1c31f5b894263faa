#pragma once
// The help table of every key of the application (shell, sections, player, live TV) and the
// mouse tips, built from a message set, and how a key combination is laid out. The shell's and
// the window's key maps, the player and the full-screen live view implement the keys; this only
// describes them. Pure; any thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/l10n/app_localizations.hpp"
#include "app/shell/itens_da_barra_lateral.hpp"

namespace narvo::shell {

// One combination: the key-cap texts, left to right.
using CombinacaoDeTeclas = std::vector<std::string>;

struct LinhaDeAtalho {
  std::string descricao;
  std::vector<CombinacaoDeTeclas> alternativas;
};
using AtalhoDaAjuda = LinhaDeAtalho;

struct GrupoDeAtalhos {
  std::string titulo;
  std::vector<LinhaDeAtalho> linhas;
};

struct GrupoDoMouse {
  std::string titulo;
  std::array<std::string, 5> dicas;
};

// General, sections, player, live TV, in that order; in textos, or the built-in texts when null.
std::vector<GrupoDeAtalhos> gruposDeAtalhos(const l10n::AppLocalizations* textos);
inline std::vector<GrupoDeAtalhos> tabelaDeAtalhos(const l10n::AppLocalizations* textos) {
  return gruposDeAtalhos(textos);
}
GrupoDoMouse grupoDoMouse(const l10n::AppLocalizations* textos);


// One character that is a decimal digit.
bool isSingleDigitKey(std::string_view tecla);
// What is drawn between consecutive caps: "–" (en dash) for exactly two single digits, which
// read as a range ("0–9"), "+" otherwise.
std::string_view separadorDaCombinacao(const CombinacaoDeTeclas& combinacao);
// The caps joined by that separator ("Ctrl+K", "0–9").
std::string textoDaCombinacao(const CombinacaoDeTeclas& combinacao);

}  // namespace narvo::shell
