/*
 * Builds the two start-page texts that need a value filled in, with Portuguese wording when no
 * message set supplies them.
 */
#include "app/browse/textos_do_inicio.hpp"

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

std::string TextosDoInicio::mensagemDaConta(const std::string& nomeDaConta) const {
  return l10n::localizedOr([&](const l10n::AppLocalizations& set) { return set.emptyListBody(nomeDaConta); }, "A lista " + nomeDaConta + " não trouxe conteúdo. Confira os dados da lista ou atualize.");
}

std::string TextosDoInicio::temporadas(std::int64_t n) const {
  // Only the fallback picks singular or plural here: 1 gives "1 temporada", 0 gives "0
  // temporadas".
  return l10n::localizedOr([&](const l10n::AppLocalizations& set) { return set.seasonCount(n); }, n == 1 ? "1 temporada" : std::to_string(n) + " temporadas");
}

}  // namespace narvo::browse
