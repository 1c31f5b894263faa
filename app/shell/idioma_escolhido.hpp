#pragma once
// The locale the desktop frame forces from the interface-language setting.
#include <optional>
#include <string_view>
#include <vector>

#include "app/l10n/app_locale.hpp"

namespace narvo::shell {

// "auto" (or empty): none, the system locale is resolved instead; a code without "_": that
// language alone ("de"); otherwise language and country split at the first "_" ("pt_BR").
// The result is not resolved against the supported locales (resolveAppLocale does that).
std::optional<l10n::AppLocale> idiomaEscolhido(std::string_view codigoDoIdioma);

// The 26 locales of the start-up frame and of the desktop frame, in resolution order.
const std::vector<l10n::AppLocale>& locaisSuportados();

}  // namespace narvo::shell
