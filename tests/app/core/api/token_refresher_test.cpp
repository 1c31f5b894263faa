/*
 * Checks how expiry times are read from tokens and written as text, and then how a refresh ends in
 * each outcome. The refresh tests go through the client's refreshSession, with the token store as
 * both input and evidence: what it holds decides whether a request is sent, and what remains shows
 * how the outcome was handled.
 */
#include "app/core/api/token_refresher.hpp"

#include <gtest/gtest.h>

#include "app/core/errors/message_lookup.hpp"
#include "tests/app/core/api/api_test_support.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using narvo::test::ScriptedReply;

// Reading is strict: a token with the wrong number of parts, an undecodable payload or a
// non-integer claim gives no expiry instead of a guess.
TEST(JwtExpiryTest, ReadsOnlyAnIntegerExpClaim) {
  using test::makeJwt;
  struct Case {
    std::string token;
    std::optional<std::int64_t> seconds;
  };
  // An exp of 0 is a real value and must not be taken for a missing one. The limits come from a
  // clock counting 64-bit nanoseconds: 9223372036 whole seconds still fit, and one more would
  // overflow.
  for (const Case& c : std::vector<Case>{
           {makeJwt("{\"exp\":1700000000}"), 1700000000},
           {makeJwt("{\"sub\":\"u\",\"exp\":0}"), 0},
           {makeJwt("{\"exp\":1.7e9}"), std::nullopt},
           {makeJwt("{\"exp\":\"1700000000\"}"), std::nullopt},
           {makeJwt("{}"), std::nullopt},
           {makeJwt("[1]"), std::nullopt},
           {makeJwt("{\"exp\":1700000000}") + ".extra", std::nullopt},
           {"a.b", std::nullopt},
           {"header.%%%.sig", std::nullopt},
           {makeJwt("\xff\xfe"), std::nullopt},
           // beyond what the clock holds
           {makeJwt("{\"exp\":9223372036}"), 9223372036},
           {makeJwt("{\"exp\":-9223372036}"), -9223372036},
           {makeJwt("{\"exp\":9223372037}"), std::nullopt},
           {makeJwt("{\"exp\":-9223372037}"), std::nullopt},
           {makeJwt("{\"exp\":99999999999}"), std::nullopt},
           {makeJwt("{\"exp\":18446744073709551615}"), std::nullopt},
           {makeJwt("{\"exp\":-9223372036854775808}"), std::nullopt},
       }) {
    SCOPED_TRACE(c.token);
    auto got = jwtExpiry(c.token);
    if (c.seconds) {
      ASSERT_TRUE(got);
      // Converting back to seconds shows that the value survived the clock's finer unit unchanged,
      // negative times included.
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(got->time_since_epoch()).count(), *c.seconds);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(JwtExpiryTest, ExpiryTextIsUtcWithMilliseconds) {
  using namespace std::chrono;
  system_clock::time_point t{seconds(1704067200)};
  EXPECT_EQ(utcIsoTimestamp(t), "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(utcIsoTimestamp(t + milliseconds(250)), "2024-01-01T00:00:00.250Z");
  // 1500 microseconds is not a whole number of milliseconds, so six decimals are written rather
  // than dropping the last 500.
  EXPECT_EQ(utcIsoTimestamp(t + microseconds(1500)), "2024-01-01T00:00:00.001500Z");
}

class TokenRefresherTest : public test::ApiTest {};

TEST_F(TokenRefresherTest, ATokenWithoutExpiryIsGivenOneHour) {
  signIn();
  // The claim is a number but not an integer, so it counts as unreadable and the default lifetime
  // applies.
  server.on("POST", "/auth/refresh", ScriptedReply{.body = "{\"token\":\"" + test::makeJwt("{\"exp\":1.7e9}") + "\"}"});
  ASSERT_TRUE(wait(client().refreshSession()).isSuccess());
  // The fake clock's wall time starts at 2024-01-01T00:00:00Z.
  EXPECT_EQ(storage.get(kJwtExpiresAtKey), "2024-01-01T01:00:00.000Z");
}

TEST_F(TokenRefresherTest, AnEmptyStoredRefreshTokenSendsNothing) {
  // An empty refresh token is treated like a missing one: the session is reported as expired and
  // nothing is sent.
  signIn("t", "");
  Result<void> r = wait(client().refreshSession());
  EXPECT_EQ(r.error().code(), "NO_REFRESH_TOKEN");
  EXPECT_FALSE(r.error().isRetryable());
  EXPECT_EQ(server.requestCount("/auth/refresh"), 0u);
  EXPECT_EQ(sessionExpired, 1);
  // No cooldown: the next call checks the store again.
  storage.values[kRefreshTokenKey] = "r";
  server.on("POST", "/auth/refresh", ScriptedReply{.body = "{\"token\":\"t2\"}"});
  // The clock has not moved, so this success proves that the earlier failure started no cooldown.
  EXPECT_TRUE(wait(client().refreshSession()).isSuccess());
}

TEST_F(TokenRefresherTest, UserTextsComeFromTheCatalogueWithTheBuiltInTextsAsFallback) {
  // An empty refresh token fails without a cooldown, so the same error can be produced twice, once
  // with each source of text.
  signIn("t", "");
  EXPECT_EQ(wait(client().refreshSession()).error().userMessage(), "Sessao expirou. Faca login novamente");
  setMessageLookup([](MessageKey key, const std::vector<std::string>&) -> std::optional<std::string> {
    if (key == MessageKey::sessionExpiredSignInAgain) return "Your session has expired. Please sign in again.";
    if (key == MessageKey::serverUnavailableTryAgain) return "Server temporarily unavailable. Try again.";
    return std::nullopt;
  });
  EXPECT_EQ(wait(client().refreshSession()).error().userMessage(), "Your session has expired. Please sign in again.");
  // A refresh token is needed now so that the call gets as far as the server and fails there
  // instead.
  storage.values[kRefreshTokenKey] = "r";
  server.on("POST", "/auth/refresh", ScriptedReply{.status = 204});
  Result<void> empty = wait(client().refreshSession());
  // The reset comes before the text is checked, which still gives the catalogue's wording: the
  // text is settled when the error is made, not when it is read.
  setMessageLookup({});
  EXPECT_EQ(empty.error().code(), "SERVER_ERROR");
  EXPECT_EQ(empty.error().userMessage(), "Server temporarily unavailable. Try again.");
}

TEST_F(TokenRefresherTest, ARefusalGivesUnauthorizedAndDeletesTheThreeKeys) {
  signIn();
  storage.values[kJwtExpiresAtKey] = "x";
  // A key outside the session's three must survive, so deleting has to go key by key and not empty
  // the whole store.
  storage.values["user_data"] = "kept";
  server.on("POST", "/auth/refresh", ScriptedReply{.status = 401});
  Result<void> r = wait(client().refreshSession());
  EXPECT_EQ(r.error().code(), "UNAUTHORIZED");
  ASSERT_TRUE(r.error().details());
  // The status is kept in the details, since the error code alone does not carry it.
  EXPECT_NE(r.error().details()->find("401"), std::string::npos);
  EXPECT_EQ(storage.values, (std::map<std::string, std::string>{{"user_data", "kept"}}));
  EXPECT_EQ(sessionExpired, 1);
  // No cooldown either: the tokens are gone, so the next call stops at once.
  EXPECT_EQ(wait(client().refreshSession()).error().code(), "NO_REFRESH_TOKEN");
}

}  // namespace
}  // namespace narvo::core
