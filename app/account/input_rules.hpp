#pragma once
// The input rules the account forms share: the e-mail field's filter and check, and the password
// rules. Pure functions; any thread.
#include <array>
#include <string>
#include <string_view>

#include "app/l10n/app_localizations.hpp"

namespace narvo::account {

// A text field's value. Offsets count characters (code points), as the field reports them; -1
// stands for an absent selection end or composing range.
struct EmailFieldValue {
  std::string text;
  int selectionBase = -1;
  int selectionExtent = -1;
  int composingStart = -1;
  int composingEnd = -1;

  friend bool operator==(const EmailFieldValue&, const EmailFieldValue&) = default;
};

// Every edit of an e-mail field comes out without white space (Unicode's) and in lower case.
// When that changes the text, each selection end moves to the number of kept characters before
// it (the caret stays on the same character) and the composing range is cleared; otherwise the
// value comes back as it is.
struct EmailInputFormatter {
  static EmailFieldValue format(EmailFieldValue edited);
};

// The text trimmed and lower-cased: at most 100 characters that wholly match the e-mail pattern
// (dot-separated local part, one "@", labels of 1 to 63 characters, a final part of two letters
// or more).
bool isValidEmail(std::string_view text);

// One password rule: its checklist text and whether a password meets it.
struct RegraDaSenha {
  std::string (*texto)(const l10n::AppLocalizations& textos);
  bool (*cumpridaPor)(std::string_view senha);
};
// The five rules, in the order the checklist and the new-password dialog show them: at least 8
// characters, [A-Z], [a-z], [0-9], one of "@$!%*?&".
const std::array<RegraDaSenha, 5>& regrasDaSenha();

// A new account's password: all five rules; anything else is allowed, without a length limit.
bool senhaForte(std::string_view senha);
// A new password (the backend's narrower set): 8 to 128 characters, only letters A-Z and a-z,
// digits and "@$!%*?&", and all five rules.
bool senhaAceita(std::string_view senha);

}  // namespace narvo::account
