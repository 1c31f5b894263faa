// The pure rules of the account: token claims, the e-mail filter and check, the password rules,
// and the error body -> text functions.
#include <gtest/gtest.h>

#include "app/account/auth_messages.hpp"
#include "app/account/auth_provider.hpp"
#include "app/account/email_input_formatter.hpp"
#include "app/account/input_rules.hpp"
#include "tests/app/core/api/api_test_support.hpp"

namespace narvo::account {
namespace {

using core::test::makeJwt;
using engine::EncodableMap;
using engine::EncodableValue;
using std::optional;
using std::string;

// An id counts only when the claims are a JSON object holding a non-empty text id or an integer
// id, and the integer comes back as text, so 42 gives "42". Everything else gives nullopt,
// including an absent token, so a caller has a single "no user" result to handle and never sees an
// empty id.
TEST(SessionClaimsTest, UserIdTable) {
  const string header = "eyJhbGciOiJIUzI1NiJ9";
  struct Case {
    const char* name;
    optional<string> token;
    optional<string> id;
  };
  // The two-part and four-part rows carry the same readable claims as the last row, so the number
  // of parts alone decides between nullopt and "u-1". The length row fails because a single
  // leftover base64url character holds 6 bits, less than a byte. The UTF-8 row decodes to bytes
  // but is still refused, so a broken id cannot reach the caller.
  const std::vector<Case> cases{
      {"text id", makeJwt(R"({"id":"u-1","exp":1})"), "u-1"},
      {"integer id", makeJwt(R"({"id":42})"), "42"},
      {"UTF-8 id", makeJwt(R"({"id":"usuário"})"), "usuário"},
      {"empty id", makeJwt(R"({"id":""})"), std::nullopt},
      {"no id", makeJwt(R"({"sub":"u-1"})"), std::nullopt},
      {"id of another kind", makeJwt(R"({"id":true})"), std::nullopt},
      {"claims not an object", makeJwt(R"(["u-1"])"), std::nullopt},
      {"no token", std::nullopt, std::nullopt},
      {"two parts", header + ".eyJpZCI6InUtMSJ9", std::nullopt},
      {"four parts", header + ".eyJpZCI6InUtMSJ9.c2ln.eHg", std::nullopt},
      // {"id":"u-1"} is 16 characters of base64url; one more makes 17, a length of 1 modulo 4.
      {"length 1 modulo 4", header + ".eyJpZCI6InUtMSJ9x.c2ln", std::nullopt},
      {"not base64", header + ".e!J9.c2ln", std::nullopt},
      {"not UTF-8", header + "." + "eyJpZCI6Iv8ifQ" + ".c2ln", std::nullopt},  // {"id":"\xff"}
      {"no padding needed", header + ".eyJpZCI6InUtMSJ9.c2ln", "u-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(userIdFromJwt(c.token), c.id);
  }
  // The same id rules hold for a plain JSON body: other fields are ignored, an integer becomes
  // text, and text that does not parse or is not an object gives nullopt instead of an exception.
  EXPECT_EQ(userIdFromJson(R"({"id":"u-1","name":"Ana"})"), "u-1");
  EXPECT_EQ(userIdFromJson(R"({"id":7})"), "7");
  EXPECT_EQ(userIdFromJson(R"({"name":"Ana"})"), std::nullopt);
  EXPECT_EQ(userIdFromJson("not json"), std::nullopt);
  EXPECT_EQ(userIdFromJson("[1]"), std::nullopt);
}

TEST(EmailRulesTest, TheFilterDropsSpacesLowerCasesAndKeepsTheCaret) {
  struct Case {
    const char* name;
    EmailFieldValue in, out;
  };
  // The numbers after the text are two pairs of offsets. The first pair moves left by the number
  // of removed spaces before it: in "an a@x" offset 4 has one space before it and becomes 3, and
  // in " a b " the range 0 to 5 loses three spaces and becomes 0 to 2. The second pair survives
  // unchanged text but is reset to -1 once the text changes. Offsets count characters, not UTF-8
  // bytes: "JOÃO@x" is 7 bytes long, yet its end is 6.
  const std::vector<Case> cases{
      {"unchanged text stays as it is", {"ana@x.org", 3, 3, 0, 3}, {"ana@x.org", 3, 3, 0, 3}},
      {"capitals", {"Ana@X.org", 4, 4, 0, 2}, {"ana@x.org", 4, 4, -1, -1}},
      {"a space before the caret", {"an a@x", 4, 4}, {"ana@x", 3, 3}},
      {"a selection across removed spaces", {" a b ", 0, 5}, {"ab", 0, 2}},
      {"no-break and ideographic spaces", {"a\u00a0b\u3000c", 5, 5}, {"abc", 3, 3}},
      {"accented capitals", {"JOÃO@x", 6, 6}, {"joão@x", 6, 6}},
      {"an absent selection stays absent", {"A B", -1, -1}, {"ab", -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EmailInputFormatter::format(c.in), c.out);
  }
}

TEST(EmailRulesTest, ValidAddresses) {
  struct Case {
    string text;
    bool valid;
  };
  // Trimming comes before the check, so a trailing newline passes while one inside the text fails.
  // The limits are tested on both sides: "@example.org" has 12 characters, so 88 letters before it
  // make exactly 100 and 89 make 101, and a domain label may have 63 characters but not 64.
  const std::vector<Case> cases{
      {"ana@example.org", true},
      {"  Ana.Souza+tv@Example.COM.br ", true},  // trimmed and lower-cased first
      {"o'neil@x-y.io", true},
      {"a@b.c", false},
      {"a@-b.org", false},
      {"a@b-.org", false},
      {"a..b@x.org", false},
      {".a@x.org", false},
      {"a@x", false},
      {"a@@x.org", false},
      {"a b@x.org", false},
      {"ana@example.org\n", true},
      {"ana@example.org\nx", false},
      {"joão@x.org", false},
      {"", false},
      {string(88, 'a') + "@example.org", true},  // 100 characters
      {string(89, 'a') + "@example.org", false},
      {"a@" + string(63, 'b') + ".org", true},
      {"a@" + string(64, 'b') + ".org", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isValidEmail(c.text), c.valid);
  }
}

TEST(PasswordRulesTest, TheFiveRulesAndTheTwoAcceptanceRules) {
  struct Case {
    string password;
    std::array<bool, 5> rules;
    bool forte, aceita;
  };
  // The first flag is true exactly when all five rules hold. The second also refuses a space, an
  // accented letter and more than 128 characters, so it is the narrower one. Length is counted in
  // characters, which is why "Ab1!áé" fails the first rule despite its 8 bytes. The capital must
  // be unaccented, and "#" does not count as a special character.
  const std::vector<Case> cases{
      {"", {false, false, false, false, false}, false, false},
      {"A", {false, true, false, false, false}, false, false},
      {"Abcdef1!", {true, true, true, true, true}, true, true},
      {"Abcdef1#", {true, true, true, true, false}, false, false},
      {"Abcde f1!", {true, true, true, true, true}, true, false},  // a space: the sign-up allows it
      {"Ábcdef1!", {true, false, true, true, true}, false, false},
      {"Abcdéf1!", {true, true, true, true, true}, true, false},
      {"Ab1!" + string(124, 'x'), {true, true, true, true, true}, true, true},  // 128
      {"Ab1!" + string(125, 'x'), {true, true, true, true, true}, true, false},
      {"Ab1!áé", {false, true, true, true, true}, false, false},  // 6 characters, 8 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    // The order of the rules is part of what is tested, since each is compared with the flag at
    // the same index. The printed number starts at 1.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(regrasDaSenha()[i].cumpridaPor(c.password), c.rules[i]) << "rule " << i + 1;
    EXPECT_EQ(senhaForte(c.password), c.forte);
    EXPECT_EQ(senhaAceita(c.password), c.aceita);
  }
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  EXPECT_EQ(regrasDaSenha()[0].texto(en.get()), en->passwordRuleMinLength("8"));
  EXPECT_EQ(regrasDaSenha()[4].texto(en.get()), en->passwordRuleSpecialCharacter());
}

// Wraps the fields in the value type that the message functions take, so that a row can spell out
// an error body inline.
EncodableValue body(std::initializer_list<std::pair<const string, EncodableValue>> fields) {
  return EncodableValue(EncodableMap(fields));
}

// Without the Google button (the program's sign-in screen) the texts do not point to it, in
// every language.
TEST(AuthMessagesTest, WithoutTheGoogleButtonTheTextsDoNotPointToIt) {
  // The flag is shared by the whole program and changes the texts chosen below, so the test sets
  // it itself instead of relying on what ran before.
  setGoogleSignInOffered(false);
  for (const char* locale : {"en", "pt", "de", "ja", "th"}) {
    SCOPED_TRACE(locale);
    auto set = l10n::lookupAppLocalizations(l10n::AppLocale(locale));
    l10n::setCurrentLocalizations(set);
    const auto invalid = messageForAuthErrorCode(body({{"error", "LOGIN_INVALIDO"}}));
    const auto locked = messageForAuthErrorCode(body({{"error", "CONTA_BLOQUEADA_TEMPORARIAMENTE"}, {"retry_after", 61}}));
    // ASSERT leaves the test at once, which matters because the next lines dereference both
    // optionals.
    ASSERT_TRUE(invalid && locked);
    EXPECT_EQ(*invalid, set->invalidLoginWithoutGoogle(set->forgotPasswordAction()));
    // The wait is shown in whole minutes, rounded up: 61 seconds become 2.
    EXPECT_EQ(*locked, set->passwordSignInLockedWithoutGoogle(2));
    for (const string& text : {*invalid, *locked}) {
      EXPECT_EQ(text.find("Google"), string::npos) << text;
      // The button label is searched for as well as the brand name, because a translated label
      // could appear in the text on its own.
      EXPECT_EQ(text.find(set->signInWithGoogleAction()), string::npos) << text;
    }
    EXPECT_NE(invalid->find(set->forgotPasswordAction()), string::npos) << *invalid;
    EXPECT_NE(locked->find("2"), string::npos) << *locked;
  }
  // The current message set is global too; clearing it keeps the last language of the loop from
  // leaking into later tests.
  l10n::setCurrentLocalizations(nullptr);
}

TEST(AuthMessagesTest, ErrorBodiesWithAndWithoutAMessageSet) {
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  const string google = en->signInWithGoogleAction();
  setGoogleSignInOffered(true);  // a sign-in screen with the Google button
  struct Case {
    const char* name;
    EncodableValue body;
    optional<string> english;
    optional<string> portuguese;  // without a message set
  };
  // The two blocking errors have a fixed Portuguese text that does not depend on the message set,
  // and the reason is trimmed before it is appended. The other known codes need the set and give
  // nullopt without it. A missing retry_after counts as 1 minute, the same as 30 seconds.
  const std::vector<Case> cases{
      {"blocked account", body({{"error", "ACCOUNT_BLOCKED"}, {"reason", "  abuso "}}), "Sua conta foi bloqueada. Motivo: abuso",
       "Sua conta foi bloqueada. Motivo: abuso"},
      {"blocked network", body({{"error", "REDE_BLOQUEADA"}}), "O acesso por esta rede foi bloqueado.",
       "O acesso por esta rede foi bloqueado."},
      {"invalid login", body({{"error", "LOGIN_INVALIDO"}}), en->invalidLogin(google, en->forgotPasswordAction()),
       std::nullopt},
      {"temporary block 61 s", body({{"error", "CONTA_BLOQUEADA_TEMPORARIAMENTE"}, {"retry_after", 61}}),
       en->passwordSignInLocked(2, google), std::nullopt},
      {"temporary block 30 s", body({{"error", "CONTA_BLOQUEADA_TEMPORARIAMENTE"}, {"retry_after", 30}}),
       en->passwordSignInLocked(1, google), std::nullopt},
      {"temporary block without retry_after", body({{"error", "CONTA_BLOQUEADA_TEMPORARIAMENTE"}}),
       en->passwordSignInLocked(1, google), std::nullopt},
      {"rate limit", body({{"error", "RATE_LIMIT_EXCEEDED"}}), en->tooManyAttempts(), std::nullopt},
      {"validation", body({{"error", "VALIDATION_ERROR"}}), en->errorCodeCheckDetails("400"), std::nullopt},
      {"Google account", body({{"error", "CONTA_DO_GOOGLE"}}), en->accountCreatedWithGoogle(), std::nullopt},
      {"unknown code", body({{"error", "QUALQUER"}}), std::nullopt, std::nullopt},
      {"not an object", EncodableValue("LOGIN_INVALIDO"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body is checked twice, first with the English set and then with none, so the set must
    // be installed again on every pass.
    l10n::setCurrentLocalizations(en);
    EXPECT_EQ(messageForAuthErrorCode(c.body), c.english);
    l10n::setCurrentLocalizations(nullptr);
    EXPECT_EQ(messageForAuthErrorCode(c.body), c.portuguese);
  }
  setGoogleSignInOffered(false);
  // The seconds may also arrive as text: "121" is just over two minutes and rounds up to 3. Zero
  // still gives 1, so the user is never told to wait 0 minutes.
  EXPECT_EQ(temporaryBlockMinutes(body({{"retry_after", "121"}})), 3);
  EXPECT_EQ(temporaryBlockMinutes(body({{"retry_after", 0}})), 1);

  // "msg" wins over "message", but a blank or non-text "msg" is passed over. The "error" code is
  // used as a last resort only when the second argument is true.
  EXPECT_EQ(messageFromBody(body({{"msg", "a"}, {"message", "b"}})), "a");
  EXPECT_EQ(messageFromBody(body({{"msg", "  "}, {"message", "b"}})), "b");
  EXPECT_EQ(messageFromBody(body({{"msg", 3}, {"error", "E"}})), std::nullopt);
  EXPECT_EQ(messageFromBody(body({{"msg", 3}, {"error", "E"}}), true), "E");
  EXPECT_EQ(messageFromBody(EncodableValue()), std::nullopt);

  // Only a real boolean true counts as linked; the text "true" gives no notice. "senha_removida"
  // then selects the variant that also tells the user the password was removed.
  EXPECT_EQ(googleLinkNoticeFromReply({{"google_ligado", true}}), AvisoDaLigacaoDoGoogle::ligada);
  EXPECT_EQ(googleLinkNoticeFromReply({{"google_ligado", true}, {"senha_removida", true}}),
            AvisoDaLigacaoDoGoogle::ligadaSemSenha);
  EXPECT_EQ(googleLinkNoticeFromReply({{"google_ligado", "true"}}), std::nullopt);
  EXPECT_EQ(googleLinkNoticeText(AvisoDaLigacaoDoGoogle::ligadaSemSenha, en.get()),
            en->googleLinkedPasswordRemovedNotice());
  EXPECT_EQ(googleLinkNoticeText(AvisoDaLigacaoDoGoogle::ligada, en.get()), en->googleLinkedNotice());
}

}  // namespace
}  // namespace narvo::account
