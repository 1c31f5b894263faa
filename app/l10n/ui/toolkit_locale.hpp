#pragma once
// The toolkit's own texts (GTK's stock labels, through gettext) and its default text direction
// follow the interface locale. GTK has no Javanese texts, so Javanese borrows the Indonesian ones.
#include "app/l10n/app_locale.hpp"

namespace narvo::l10n {

// Main thread, before or after windows exist (widgets created later pick up the direction).
// Rewrites LANGUAGE for the toolkit's message catalogues: call it only from the main thread,
// where nothing else reads the environment at the same time.
void applyToolkitLocale(const AppLocale& interfaceLocale);

}  // namespace narvo::l10n
