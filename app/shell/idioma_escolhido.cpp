/*
 * Forwards both locale questions to the l10n module, so the shell adds no rules of its own.
 */
#include "app/shell/idioma_escolhido.hpp"

namespace narvo::shell {

std::optional<l10n::AppLocale> idiomaEscolhido(std::string_view codigoDoIdioma) {
  return l10n::localeFromLanguageSetting(codigoDoIdioma);
}

const std::vector<l10n::AppLocale>& locaisSuportados() { return l10n::supportedAppLocales(); }

}  // namespace narvo::shell
