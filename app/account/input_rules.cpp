/*
 * Decides whether typed text is accepted as an e-mail address or a password. An e-mail is split
 * into code points, trimmed, lower-cased and then matched against one compiled pattern. Passwords
 * run through a table that pairs each rule's text with its test, so a checklist and the final
 * decision cannot disagree; the narrower check filters the characters first and then applies the
 * same table.
 */
#include "app/account/input_rules.hpp"

#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "app/account/code_points.hpp"
#include "app/core/platform/utf8.hpp"
#include "app/core/platform/pcre2_pattern.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

namespace {

// Read by both the special-character rule and the filter in senhaAceita. The rule's built-in text
// lists the same characters, so change them together.
constexpr std::string_view kSpecial = "@$!%*?&";

// Counts code points, not bytes: "é" is two bytes in UTF-8 but one character here.
std::size_t characterCount(std::string_view text) { return codePoints(text).size(); }

bool contains(std::string_view text, bool (*matches)(char)) {
  for (char c : text)
    if (matches(c)) return true;
  return false;
}
// Plain ASCII ranges, independent of the locale. The bytes of a multi-byte UTF-8 character match
// none of these tests, so "É" does not meet the uppercase rule.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpecial(char c) { return kSpecial.find(c) != std::string_view::npos; }

const core::Pcre2Pattern& emailPattern() {
  static constexpr char kPattern[] =
      "^[a-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?"
      "(\\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)*\\.[a-z]{2,}$";
  // Without this option "$" would also match just before a final newline.
  static const core::Pcre2Pattern pattern = core::Pcre2Pattern::compile(kPattern, PCRE2_DOLLAR_ENDONLY);
  return pattern;
}

}  // namespace

bool isValidEmail(std::string_view text) {
  std::vector<UChar32> chars = codePoints(text);
  // The kept text is [first, last); input of only white space leaves it empty, and the pattern
  // refuses an empty subject.
  std::size_t first = 0, last = chars.size();
  while (first < last && u_isUWhiteSpace(chars[first])) ++first;
  while (last > first && u_isUWhiteSpace(chars[last - 1])) --last;
  if (last - first > 100) return false;
  std::string subject;
  for (std::size_t i = first; i < last; ++i) core::appendUtf8(subject, static_cast<char32_t>(u_tolower(chars[i])));
  return emailPattern().finds(subject);
}

const std::array<RegraDaSenha, 5>& regrasDaSenha() {
  static const std::array<RegraDaSenha, 5> regras{{
      {[](const l10n::AppLocalizations* t) {
         return l10n::localizedOr(
             t, [](const l10n::AppLocalizations& m) { return m.passwordRuleMinLength("8"); }, "Mínimo de 8 caracteres");
       },
       [](std::string_view s) { return characterCount(s) >= 8; }},
      {[](const l10n::AppLocalizations* t) {
         return l10n::localizedOr(t, &M::passwordRuleUppercase, "Uma letra maiúscula (A-Z)");
       },
       [](std::string_view s) { return contains(s, isUpper); }},
      {[](const l10n::AppLocalizations* t) {
         return l10n::localizedOr(t, &M::passwordRuleLowercase, "Uma letra minúscula (a-z)");
       },
       [](std::string_view s) { return contains(s, isLower); }},
      {[](const l10n::AppLocalizations* t) { return l10n::localizedOr(t, &M::passwordRuleDigit, "Um número (0-9)"); },
       [](std::string_view s) { return contains(s, isDigit); }},
      {[](const l10n::AppLocalizations* t) {
         return l10n::localizedOr(t, &M::passwordRuleSpecialCharacter, "Um caractere especial (@$!%*?&)");
       },
       [](std::string_view s) { return contains(s, isSpecial); }},
  }};
  return regras;
}

bool senhaForte(std::string_view senha) {
  for (const RegraDaSenha& regra : regrasDaSenha())
    if (!regra.cumpridaPor(senha)) return false;
  return true;
}

bool senhaAceita(std::string_view senha) {
  if (senha.size() > 128) return false;  // only ASCII passes below, so bytes are characters
  // "Abcdef1!" passes here and meets the five rules; with a space added senhaForte still accepts
  // it, but this loop refuses it.
  for (char c : senha)
    if (!isUpper(c) && !isLower(c) && !isDigit(c) && !isSpecial(c)) return false;
  return senhaForte(senha);
}

}  // namespace narvo::account
