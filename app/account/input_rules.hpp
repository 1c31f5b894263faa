#pragma once
// The input rules the account forms share: the e-mail check and the password rules (the e-mail
// field's filter is EmailInputFormatter). Pure functions; any thread.
#include <array>
#include <string>
#include <string_view>

#include "app/l10n/app_localizations.hpp"

namespace narvo::account {

// One password rule of the checklist: its text in the given set (none: the built-in text) and
// whether a password meets it.
struct RegraDaSenha {
  std::string (*texto)(const l10n::AppLocalizations* textos);
  bool (*cumpridaPor)(std::string_view senha);
};

// The text trimmed and lower-cased: at most 100 characters that wholly match the e-mail pattern
// (dot-separated local part, one "@", labels of 1 to 63 characters, a final part of two letters
// or more).
bool isValidEmail(std::string_view text);

// The five rules, in the order the checklist and the new-password dialog show them: at least 8
// characters, [A-Z], [a-z], [0-9], one of "@$!%*?&".
const std::array<RegraDaSenha, 5>& regrasDaSenha();

// A new account's password: all five rules; anything else is allowed, without a length limit.
bool senhaForte(std::string_view senha);
// A new password (the backend's narrower set): 8 to 128 characters, only letters A-Z and a-z,
// digits and "@$!%*?&", and all five rules.
bool senhaAceita(std::string_view senha);

}  // namespace narvo::account
