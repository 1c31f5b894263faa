// Login replies, the http retry decision and the texts of failed sources.
#include "app/catalogue/login_reply.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "app/catalogue/account_errors.hpp"
#include "app/catalogue/link_account_error.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/log/log_record.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::catalogue {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using namespace std::chrono;
using std::nullopt;
using std::optional;
using std::string;

// A fixed clock handed to the functions under test, so results do not depend on the day they run.
// It equals 1748779200 seconds, between kPast and kFuture.
const DateTime kNow = sys_days{year{2025} / 6 / 1} + hours{12};
constexpr std::int64_t kPast = 1735689600;    // 2025-01-01
constexpr std::int64_t kFuture = 1893456000;  // 2030-01-01

// Wraps userInfo the way a server nests it. Entries in top become its neighbours, such as a
// top-level "error"; a "user_info" already in top would be overwritten.
EncodableValue reply(EncodableMap userInfo, EncodableMap top = {}) {
  top["user_info"] = std::move(userInfo);
  return top;
}

// Servers send a good "auth" as 1, "1" or true; all three are a working login.
TEST(LoginReply, AuthGivenAsTheText1OrTrueIsAWorkingLogin) {
  // The expiry is in the future and the status Active, so auth alone decides the result.
  for (const EncodableValue& auth : {EncodableValue(1), EncodableValue("1"), EncodableValue(true)}) {
    const auto r = reply({{"auth", auth}, {"status", "Active"}, {"exp_date", std::to_string(kFuture)}});
    EXPECT_EQ(accountStatusProblem(r, kNow), nullopt) << engine::toDebugString(auth);
    const auto validation = validationFromLoginReply(r, kNow);
    ASSERT_TRUE(validation);
    EXPECT_FALSE(validation->isExpired) << engine::toDebugString(auth);
  }
  // Only the listed good forms count. The number 2, the text "yes" and even the floating-point 1.0
  // are refused, and an Active status does not rescue them.
  for (const EncodableValue& auth : {EncodableValue(0), EncodableValue("0"), EncodableValue(false),
                                     EncodableValue(2), EncodableValue("yes"), EncodableValue(1.0)}) {
    const auto r = reply({{"auth", auth}, {"status", "Active"}});
    EXPECT_EQ(accountStatusProblem(r, kNow), "Auth Failed") << engine::toDebugString(auth);
    // AccountValidation has no separate mark for refused credentials: a bad auth shows as
    // isExpired. loginRefusesCredentials is what tells the two apart.
    EXPECT_TRUE(validationFromLoginReply(r, kNow)->isExpired) << engine::toDebugString(auth);
  }
}

// A non-null top-level error is judged first and beats a good user_info. A known word in it is
// found in any case and anywhere in the text, so "Your subscription EXPIRED" becomes "Expired";
// other text is returned as sent. Status is compared without case or outer blanks, and Active with
// a past date still gives "Expired". A missing auth is not a failure. A nullopt means no problem
// was found, which also covers replies that are not a map, so it does not prove a working login.
TEST(LoginReply, StatusProblems) {
  const struct {
    const char* name;
    EncodableValue in;
    optional<string> out;
  } cases[] = {
      {"no map", EncodableValue(EncodableList{}), nullopt},
      {"text reply", EncodableValue("Invalid details"), nullopt},
      {"error expired", EncodableMap{{"error", "Your subscription EXPIRED"}}, "Expired"},
      {"error disabled", EncodableMap{{"error", "account disabled"}}, "Disabled"},
      {"error banned", EncodableMap{{"error", "You are banned from this server"}}, "Banned"},
      {"error invalid", EncodableMap{{"error", "Invalid credentials"}}, "Invalid"},
      {"error other", EncodableMap{{"error", "Too Many Connections"}}, "Too Many Connections"},
      {"error wins", reply({{"auth", 1}, {"status", "Active"}}, {{"error", "banned"}}), "Banned"},
      {"null error", reply({{"auth", 1}, {"status", "Active"}}, {{"error", nullptr}}), nullopt},
      {"no user_info", EncodableMap{{"server_info", EncodableMap{}}}, nullopt},
      {"user_info not a map", EncodableMap{{"user_info", "x"}}, nullopt},
      {"auth missing, no status", reply({}), nullopt},
      {"active, past expiry", reply({{"auth", 1}, {"status", "Active"}, {"exp_date", std::to_string(kPast)}}),
       "Expired"},
      {"trial, future expiry", reply({{"auth", 1}, {"status", " TRIAL "}, {"exp_date", kFuture}}), nullopt},
      {"active, no expiry", reply({{"auth", 1}, {"status", "Active"}, {"exp_date", nullptr}}), nullopt},
      {"expired", reply({{"auth", 1}, {"status", "Expired"}}), "Expired"},
      {"disabled", reply({{"auth", 1}, {"status", " disabled"}}), "Disabled"},
      {"banned", reply({{"auth", 1}, {"status", "BANNED"}}), "Banned"},
      {"other status kept as sent", reply({{"auth", 1}, {"status", " Paused "}}), " Paused "},
  };
  for (const auto& c : cases) EXPECT_EQ(accountStatusProblem(c.in, kNow), c.out) << c.name;
}

// Two kinds of emptiness must stay apart: nullopt means the reply could not be used at all, while
// a default AccountValidation means it was usable but told no expiry. An unreadable or empty date
// falls in the second group and does not mark the account expired. Unlike accountStatusProblem,
// this function ignores a top-level error, so auth 1 beside the error "expired" still gives a good
// account.
TEST(LoginReply, ValidationOfANewAccount) {
  const string futureIso = "2030-01-01T00:00:00.000000+00:00";  // with its offset: one instant
  const struct {
    const char* name;
    EncodableValue in;
    optional<AccountValidation> out;
  } cases[] = {
      {"no map", EncodableValue("Invalid details"), nullopt},
      {"user_info not a map", EncodableMap{{"user_info", EncodableList{}}}, nullopt},
      {"no user_info", EncodableMap{{"server_info", EncodableMap{}}}, AccountValidation{}},
      {"good", reply({{"auth", 1}, {"status", "Active"}, {"exp_date", std::to_string(kFuture)}}),
       AccountValidation{futureIso, false}},
      {"past expiry", reply({{"auth", 1}, {"status", "Active"}, {"exp_date", kPast}}),
       AccountValidation{"2025-01-01T00:00:00.000000+00:00", true}},
      {"unreadable expiry", reply({{"auth", 1}, {"status", "Active"}, {"exp_date", "soon"}}), AccountValidation{}},
      {"empty expiry", reply({{"auth", 1}, {"exp_date", ""}}), AccountValidation{}},
      {"status banned", reply({{"auth", 1}, {"status", "Banned"}}), AccountValidation{nullopt, true}},
      {"auth 0", reply({{"auth", 0}, {"status", "Active"}}), AccountValidation{nullopt, true}},
      {"top-level error not consulted", reply({{"auth", 1}}, {{"error", "expired"}}), AccountValidation{}},
  };
  for (const auto& c : cases) EXPECT_EQ(validationFromLoginReply(c.in, kNow), c.out) << c.name;
}

// A typo in the password comes back as "auth" 0 and nothing else: refused credentials, not an
// expired account. An expiry status or a past date keeps the account an expired one.
TEST(LoginReply, RefusedCredentialsAreNoExpiredAccount) {
  // Refusal needs an auth that is present and bad, and no sign of expiry. Status Invalid with auth
  // 0 is refused, but the same reply with kPast as its date is not, since 1735689600 lies before
  // kNow. A Banned status is no sign of expiry, so it stays a refusal, and a reply without auth is
  // never one here.
  const struct {
    const char* name;
    EncodableValue in;
    bool refused;
  } cases[] = {
      {"auth 0 alone", reply({{"auth", 0}}), true},
      {"auth text 0", reply({{"auth", "0"}}), true},
      {"auth 0, active", reply({{"auth", 0}, {"status", "Active"}}), true},
      {"auth 0, future expiry", reply({{"auth", 0}, {"exp_date", std::to_string(kFuture)}}), true},
      {"auth 0, status expired", reply({{"auth", 0}, {"status", "Expired"}}), false},
      {"auth 0, status expired in capitals", reply({{"auth", "0"}, {"status", " EXPIRED "}}), false},
      {"auth 0, status banned", reply({{"auth", 0}, {"status", "Banned"}}), true},
      {"a panel's wrong password",
       reply({{"auth", 0}, {"status", "Invalid"}, {"message", "Invalid username or password"}}), true},
      {"a panel's wrong password, auth as text",
       reply({{"auth", "0"}, {"status", "Invalid"}, {"message", "Invalid username or password"}}), true},
      {"auth 0, invalid, past expiry", reply({{"auth", 0}, {"status", "Invalid"}, {"exp_date", kPast}}), false},
      {"auth 0, past expiry", reply({{"auth", 0}, {"status", "Active"}, {"exp_date", kPast}}), false},
      {"auth 1", reply({{"auth", 1}, {"status", "Active"}}), false},
      {"no auth", reply({{"status", "Active"}}), false},
      {"no user_info", EncodableMap{{"server_info", EncodableMap{}}}, false},
      {"no map", EncodableValue("Invalid details"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(loginRefusesCredentials(c.in, kNow), c.refused) << c.name;
}

// Takes the user_info map itself, not the whole reply. A missing date, the text "null" and a value
// that is not a map all read as no expiry.
TEST(LoginReply, ExpiryOfUserInfo) {
  EXPECT_EQ(loginReplyExpiry(EncodableMap{{"exp_date", kPast}}), system_clock::from_time_t(kPast));
  EXPECT_EQ(loginReplyExpiry(EncodableMap{{"exp_date", "null"}}), nullopt);
  EXPECT_EQ(loginReplyExpiry(EncodableMap{}), nullopt);
  EXPECT_EQ(loginReplyExpiry(EncodableValue("x")), nullopt);
}

// A type of its own, unrelated to the HTTP errors, which shows that the retry decision can rest on
// the message text alone.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The protocol phrases match in any case and with underscores or spaces, so WRONG_VERSION_NUMBER
// and "wrong version number" both count. Certificate failures, refused or reset connections and
// timeouts must not lead to a retry, because plain http would send the account's data unencrypted.
// A general "TLS handshake failed" is not clear enough either.
TEST(ShouldRetryWithHttp, OnlyAClearProtocolMismatch) {
  const struct {
    string text;
    bool retry;
  } cases[] = {
      {"SSL routines::WRONG_VERSION_NUMBER", true},
      {"error:0A00010B:SSL routines::wrong version number", true},
      {"SSL: unknown protocol", true},
      {"ssl3_get_record:packet_length_too_long", true},
      {"SSL routines::http_request", true},
      {"SSL certificate problem: unable to get local issuer certificate", false},
      {"certificate verify failed", false},
      {"wrong version number after certificate check", false},  // certificate words come first
      {"SSL: no alternative certificate subject name matches target hostname", false},
      {"self signed certificate in certificate chain", false},
      {"certificate has expired", false},
      {"TLS handshake failed", false},
      {"SocketException: Connection refused", false},
      {"Connection reset by peer", false},
      {"Timeout was reached", false},
      {"Erro ao conectar", false},
      {"something else", false},
  };
  for (const auto& c : cases) {
    // Both ways in are checked with the same text: a caught exception by reference, and an
    // exception_ptr, which has to be unpacked before its message can be read.
    EXPECT_EQ(shouldRetryWithHttp(TransportError(c.text)), c.retry) << c.text;
    EXPECT_EQ(shouldRetryWithHttp(std::make_exception_ptr(core::SocketError(c.text))), c.retry) << c.text;
  }
  // A server that answered over https is no protocol mismatch.
  EXPECT_FALSE(shouldRetryWithHttp(ServerConnectionException(404)));
  // A null pointer holds no exception to rethrow, so it must be answered with false before any
  // unpacking.
  EXPECT_FALSE(shouldRetryWithHttp(std::exception_ptr()));
}

// The current localizations are shared by the whole process. Clearing them in TearDown keeps a
// language set by one test out of the next, even when an assertion ends the test early.
class MessageSetTest : public ::testing::Test {
 protected:
  void TearDown() override { l10n::setCurrentLocalizations(nullptr); }
};

// The code stays the same in every language, so other code can rely on it, while the message
// follows the current localizations at the time of the call.
TEST_F(MessageSetTest, PlaylistFailuresHaveACodeAndTheCurrentLanguagesText) {
  const struct {
    MotivoM3u motivo;
    const char* code;
    const char* builtIn;
    const char* english;
  } cases[] = {
      {MotivoM3u::naoBaixou, "lista_nao_baixou", "Não foi possível baixar a lista. Confira o link e a sua conexão.",
       "Could not download the list. Check the link and your connection."},
      {MotivoM3u::naoELista, "lista_nao_e_m3u", "Esse link não é de uma playlist M3U. Confira o endereço.",
       "This link is not an M3U playlist. Check the address."},
      {MotivoM3u::vazia, "lista_vazia", "A lista não tem nenhum canal, filme ou série.",
       "The list has no channels, movies or series."},
      {MotivoM3u::grandeDemais, "lista_grande_demais", "A lista é grande demais para este aparelho.",
       "The list is too big for this device."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(playlistFailureCode(c.motivo), c.code);
    // With no localizations set the built-in text is used, which for these messages equals the
    // Brazilian Portuguese one. The reset is needed on each pass because the previous one ends in
    // English.
    l10n::setCurrentLocalizations(nullptr);
    EXPECT_EQ(playlistFailureMessage(c.motivo), c.builtIn);
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR")));
    EXPECT_EQ(playlistFailureMessage(c.motivo), c.builtIn);
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    EXPECT_EQ(playlistFailureMessage(c.motivo), c.english);
    // The loader's own error becomes the add form's, whatever detail it carries.
    const auto fromLoader = LinkAccountError::fromPlaylistError(sources::ErroDaListaM3u(c.motivo, "HTTP 404"));
    EXPECT_EQ(fromLoader.code(), c.code);
    EXPECT_EQ(core::exceptionText(fromLoader), c.english);
  }
}

// A LinkAccountError is shown as its bare message, while a ServerConnectionException gets the
// prefix "Exception: ".
TEST_F(MessageSetTest, ErrorTextForms) {
  const LinkAccountError link("lista_vazia", "A lista não tem nenhum canal, filme ou série.");
  EXPECT_EQ(link.code(), "lista_vazia");
  EXPECT_EQ(core::exceptionText(link), "A lista não tem nenhum canal, filme ou série.");

  // Must be created and read before a language is set: without localizations the text starts with
  // "Erro ao conectar", and with Portuguese set it starts with "Falha na conexão".
  const ServerConnectionException builtIn(503);
  EXPECT_EQ(builtIn.statusCode(), 503);
  EXPECT_EQ(core::exceptionText(builtIn), "Exception: Erro ao conectar. Verifique os dados informados e sua conexão.");
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR")));
  // message() gives the text without the prefix that exceptionText adds.
  EXPECT_EQ(ServerConnectionException(500).message(), "Falha na conexão. Verifique os dados informados e sua conexão.");
}

TEST_F(MessageSetTest, AFailedDownloadTellsTheTransportsReason) {
  // All three rows carry this same cause, so the different results come from the detail text
  // alone.
  const auto failure = std::make_exception_ptr(core::HttpError(core::HttpErrorKind::unknown, "More than 5 redirects"));
  // What follows "HttpFailure [unknown]: " in the detail is appended in brackets. With nothing
  // after the kind, or a detail of another form such as "TimeoutError", the plain message stays,
  // without empty brackets. The expected texts are the built-in ones, as no language is set in
  // this test.
  const struct {
    sources::ErroDaListaM3u error;
    const char* text;
  } cases[] = {
      {sources::ErroDaListaM3u(MotivoM3u::naoBaixou, "HttpFailure [unknown]: More than 5 redirects", failure),
       "Não foi possível baixar a lista. Confira o link e a sua conexão. (More than 5 redirects)"},
      {sources::ErroDaListaM3u(MotivoM3u::naoBaixou, "HttpFailure [unknown]", failure),
       "Não foi possível baixar a lista. Confira o link e a sua conexão."},
      {sources::ErroDaListaM3u(MotivoM3u::naoBaixou, "TimeoutError", failure),
       "Não foi possível baixar a lista. Confira o link e a sua conexão."},
  };
  for (const auto& c : cases) {
    const auto shown = LinkAccountError::fromPlaylistError(c.error);
    EXPECT_EQ(shown.code(), "lista_nao_baixou");
    EXPECT_EQ(core::exceptionText(shown), c.text) << c.error.detalhe();
  }
}

}  // namespace
}  // namespace narvo::catalogue
