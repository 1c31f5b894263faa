#pragma once
// One password rule of the checklist. Pure; any thread.
#include <string>
#include <string_view>

#include "app/l10n/app_localizations.hpp"

namespace narvo::account {

// One password rule: its checklist text and whether a password meets it.
struct RegraDaSenha {
  std::string (*texto)(const l10n::AppLocalizations& textos);
  bool (*cumpridaPor)(std::string_view senha);
};

}  // namespace narvo::account
