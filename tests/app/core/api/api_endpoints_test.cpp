/*
 * Checks the client's endpoint methods one by one: the method, target and body each sends, and how
 * replies become results. Most tests script a reply, call the endpoint and then inspect both the
 * returned Result and the last recorded request. Failures arrive as values in these results,
 * whereas the raw GET in the setup helper throws. Two pieces of state matter across steps: the
 * stored version demand and the message lookup, which is set for the whole process.
 */
#include <gtest/gtest.h>

#include "app/core/api/api_client.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "tests/app/core/api/api_test_support.hpp"

namespace narvo::core {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;

class ApiEndpointsTest : public test::ApiTest {
 protected:
  // Returns a copy, and needs at least one request to have been recorded.
  RecordedRequest last() { return server.requests().back(); }
  // Gets a demand stored the way it happens in use, through a 426 reply to an ordinary GET.
  void demandBuild(std::int64_t minima) {
    server.on("GET", "/trending",
              ScriptedReply{.status = 426,
                            .body = "{\"error\":\"ATUALIZACAO_OBRIGATORIA\",\"minima\":" + std::to_string(minima) + "}"});
    // The 426 still fails the request after the demand is stored, so the exception is expected and
    // dropped.
    try {
      wait(client().http().get("/trending"));
    } catch (const HttpFailure&) {
    }
    // A fatal assertion returns from this helper only; the calling test would carry on.
    ASSERT_EQ(versao().exigida().value(), minima);
  }
};

TEST_F(ApiEndpointsTest, CheckOnlineClearsADemandOnlyWhenTheBackendAnswers) {
  demandBuild(100);
  // A 503 shows that something answered but not that the build is accepted, so the demand has to
  // survive all four attempts.
  server.on("GET", "/version", ScriptedReply{.status = 503});
  EXPECT_FALSE(wait(client().checkOnline()));
  EXPECT_EQ(server.requestCount("/version"), 4u);  // retried like any GET
  EXPECT_EQ(versao().exigida().value(), 100);
  server.on("GET", "/version", ScriptedReply{.status = 204});
  EXPECT_TRUE(wait(client().checkOnline()));
  EXPECT_EQ(versao().exigida().value(), std::nullopt);
  // The saved copy must go too, or the demand would come back at the next start.
  EXPECT_FALSE(prefs->containsKey(kVersaoExigidaKey));
}

TEST_F(ApiEndpointsTest, ServerAccountCopiesUseEncodedIdsAndReadAccountLists) {
  signIn();
  server.on("POST", "/user/xtream-accounts", ScriptedReply{.status = 201});
  // Keys go out in the body's own order, not sorted.
  nlohmann::ordered_json account{{"id", "a1"}, {"url", "http://srv"}, {"username", "u"}, {"avatar_index", 2}};
  EXPECT_TRUE(wait(client().createXtreamAccount(account)).isSuccess());
  EXPECT_EQ(last().method, "POST");
  EXPECT_EQ(last().body, "{\"id\":\"a1\",\"url\":\"http://srv\",\"username\":\"u\",\"avatar_index\":2}");
  EXPECT_EQ(last().header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(last().header("auth-token"), "old-token");

  // The server matches routes on the decoded path; the raw target shows the encoding.
  server.on("PATCH", "/user/xtream-accounts/a/../b c",
            ScriptedReply{.body = "{\"accounts\":[{\"id\":\"a1\"},{\"id\":\"a2\"}]}"});
  // The id must stay one path segment. Its slashes become %2F and its space %20, so the ".."
  // between them cannot act as a step up the path.
  auto updated = wait(client().updateXtreamAccount("a/../b c", nlohmann::ordered_json{{"nome", "Casa"}, {"cor", 1}}));
  ASSERT_TRUE(updated.isSuccess()) << (updated.isFailure() ? updated.error().toString() : "");
  EXPECT_EQ(updated.valueOrThrow().size(), 2u);
  EXPECT_EQ(last().target, "/user/xtream-accounts/a%2F..%2Fb%20c");
  EXPECT_EQ(last().body, "{\"nome\":\"Casa\",\"cor\":1}");

  // An empty body is a valid answer and gives an empty list, while the next case, a list of the
  // wrong type, is a failure.
  server.on("PATCH", "/user/xtream-accounts/a1", ScriptedReply{.body = ""});
  auto empty = wait(client().updateXtreamAccount("a1", {}));
  ASSERT_TRUE(empty.isSuccess());
  EXPECT_TRUE(empty.valueOrThrow().empty());

  server.on("PATCH", "/user/xtream-accounts/a1", ScriptedReply{.body = "{\"accounts\":\"no\"}"});
  EXPECT_TRUE(wait(client().updateXtreamAccount("a1", {})).isFailure());

  server.clearRequests();
  // An empty id would leave only the collection's path, so both calls fail before anything is
  // sent.
  EXPECT_TRUE(wait(client().updateXtreamAccount("", {})).isFailure());
  EXPECT_TRUE(wait(client().deleteXtreamAccount("")).isFailure());
  EXPECT_TRUE(server.requests().empty());

  server.on("GET", "/sync/xtream-accounts", ScriptedReply{.body = "{\"accounts\":[{\"id\":\"a9\"}]}"});
  auto synced = wait(client().fetchSyncedXtreamAccounts());
  ASSERT_TRUE(synced.isSuccess());
  EXPECT_EQ(synced.valueOrThrow().at(0).stringOr("id", ""), "a9");

  // An account the server no longer has is already in the wanted state, so a 404 counts as a
  // successful delete.
  server.on("DELETE", "/user/xtream-accounts/a9", ScriptedReply{.status = 404});
  EXPECT_TRUE(wait(client().deleteXtreamAccount("a9")).isSuccess());
  server.on("DELETE", "/user/xtream-accounts/a9", ScriptedReply{.status = 500});
  auto failed = wait(client().deleteXtreamAccount("a9"));
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), "SERVER_ERROR");
  // One request from the 404 case and one from the 500 case.
  EXPECT_EQ(server.requestCount("/user/xtream-accounts/a9"), 2u);  // DELETE is never retried
}

TEST_F(ApiEndpointsTest, QrSignInSessions) {
  server.on("POST", "/auth/qr/generate",
            ScriptedReply{.body = "{\"sessionId\":\"s 1\",\"pollSecret\":\"p\",\"codigo\":\"ABC\"}"});
  auto session = wait(client().createQrLoginSession());
  ASSERT_TRUE(session.isSuccess());
  EXPECT_EQ(EncodableValue(session.valueOrThrow()).stringOr("codigo", ""), "ABC");
  // Comparing parsed values keeps the check independent of spacing. Both id fields carry the
  // fixture's stable id.
  EXPECT_EQ(jsonBodyValue(last().body),
            EncodableValue(EncodableMap{{"device_info", EncodableMap{{"device_id", "device-1"},
                                                                     {"stable_device_id", "device-1"},
                                                                     {"device_type", "mobile"},
                                                                     {"brand", "Linux"},
                                                                     {"model", "PC"}}}}));

  server.on("GET", "/auth/qr/status/s 1", ScriptedReply{.body = "{\"status\":\"pending\"}"});
  EXPECT_TRUE(wait(client().pollQrLoginStatus("s 1", std::nullopt)).isSuccess());
  EXPECT_EQ(last().target, "/auth/qr/status/s%201");
  // The ampersand in the secret must become %26, or the server would read "q" as a second
  // parameter.
  EXPECT_TRUE(wait(client().pollQrLoginStatus("s 1", std::string("p&q"))).isSuccess());
  EXPECT_EQ(last().target, "/auth/qr/status/s%201?poll_secret=p%26q");
  EXPECT_TRUE(wait(client().pollQrLoginStatus("", std::nullopt)).isFailure());

  server.on("POST", "/auth/qr/generate",
            ScriptedReply{.status = 403, .body = "{\"error\":\"ACCOUNT_BLOCKED\",\"motivo\":\"abuso\"}"});
  // The server's error code is kept, but the message is the client's own text and not the reason
  // from the body.
  auto refused = wait(client().createQrLoginSession());
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.error().code(), "ACCOUNT_BLOCKED");
  EXPECT_EQ(refused.error().message(), "Acesso bloqueado");

  // The body is valid JSON but not an object, so there is no session to read from it.
  server.on("POST", "/auth/qr/generate", ScriptedReply{.body = "[]"});
  EXPECT_TRUE(wait(client().createQrLoginSession()).isFailure());
}

TEST_F(ApiEndpointsTest, ForgotPasswordMapsTooManyAttempts) {
  server.on("POST", "/auth/forgot-password", ScriptedReply{.status = 200});
  EXPECT_TRUE(wait(client().forgotPassword("a+b@example.com")).isSuccess());
  EXPECT_EQ(last().body, "{\"email\":\"a+b@example.com\"}");

  // For this endpoint a 429 gets its own user text and is marked retryable, though the client
  // sends the request only once as it is a POST.
  server.on("POST", "/auth/forgot-password", ScriptedReply{.status = 429});
  auto limited = wait(client().forgotPassword("a@example.com"));
  ASSERT_TRUE(limited.isFailure());
  EXPECT_EQ(limited.error().code(), "UNKNOWN_ERROR");
  EXPECT_TRUE(limited.error().isRetryable());
  EXPECT_EQ(limited.error().userMessage(), "Muitas tentativas. Espere alguns minutos e tente de novo.");
  EXPECT_FALSE(limited.error().details());
  // The lookup answers a single key and returns nothing for others, which leaves those to the
  // built-in texts.
  setMessageLookup([](MessageKey key, const std::vector<std::string>&) -> std::optional<std::string> {
    if (key != MessageKey::tooManyAttempts) return std::nullopt;
    return "Too many attempts. Wait a few minutes and try again.";
  });
  EXPECT_EQ(wait(client().forgotPassword("a@example.com")).error().userMessage(),
            "Too many attempts. Wait a few minutes and try again.");
  // Without this reset the English text would leak into later tests in the same process.
  setMessageLookup({});

  server.on("POST", "/auth/forgot-password", ScriptedReply{.status = 500});
  EXPECT_EQ(wait(client().forgotPassword("a@example.com")).error().code(), "SERVER_ERROR");
}

TEST(DeviceInfoTest, WithoutAStableIdTheIdIsUnknown) {
  // The stable_device_id key is left out altogether rather than sent as "unknown".
  EXPECT_EQ(deviceInfoFor(std::nullopt),
            (EncodableMap{{"device_id", "unknown"}, {"device_type", "mobile"}, {"brand", "Linux"}, {"model", "PC"}}));
}

}  // namespace
}  // namespace narvo::core
