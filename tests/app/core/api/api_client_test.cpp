/*
 * Runs the client against a scripted loopback server and checks both what the caller gets back and
 * what it leaves behind: recorded requests, stored tokens, requested waits and callback counts. A
 * test usually seeds the token store, scripts a reply per method and path, waits for the task and
 * then reads that shared fixture state. Time comes from the fixture's fake clock and retry waits
 * return at once, so cooldowns and backoff cost no real time. The last test covers the backend
 * address rules and needs no client.
 */
#include "app/core/api/api_client.hpp"

#include <gtest/gtest.h>

#include "app/core/api/backend_url.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/response_store.hpp"
#include "tests/app/core/api/api_test_support.hpp"

// The backend client's response store as the tests reach it: test support, outside the product
// class.
namespace narvo::core::test {

// The store is handed out by reference, so each size check reads its current contents rather than
// a snapshot.
struct ApiClientTestAccess {
  static ResponseStore& responseStore(ApiClient& c) { return c.store_; }
};

}  // namespace narvo::core::test

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using ClientAccess = narvo::core::test::ApiClientTestAccess;

// Adds the two helpers that the failure and refresh tests share on top of the wired client.
class ApiClientTest : public test::ApiTest {
 protected:
  // The failure a request ends with, or nullopt when it succeeded.
  std::optional<HttpFailure> failureOf(Task<HttpReply> task) {
    // Waiting on a failed task rethrows its exception here. Only HttpFailure is turned into a
    // value; any other exception type escapes and fails the test.
    try {
      wait(std::move(task));
    } catch (const HttpFailure& f) {
      return f;
    }
    return std::nullopt;
  }
  // The answer depends on the token each request carries, so one script serves both halves of a
  // refresh: the attempt with the old token gets the 401 and the repeat with the new one gets the
  // ok body.
  ScriptedReply unauthorizedUnless(const RecordedRequest& r, const std::string& token) {
    if (r.header("auth-token") == token) return ScriptedReply{.body = "{\"ok\":true}"};
    return ScriptedReply{.status = 401, .body = "{\"error\":\"TOKEN_EXPIRED\"}"};
  }
  // A well-formed token with a readable exp claim is needed, because the refresh test compares the
  // stored expiry with it.
  std::string newToken = test::makeJwt("{\"exp\":1893456000}");  // 2030-01-01T00:00:00Z
};

TEST_F(ApiClientTest, HeaderTable) {
  // The first fields are the inputs and the last four are the header values expected at the
  // server. An empty expected string means the header must read as empty there.
  struct Case {
    const char* name;
    std::optional<std::string> token;
    std::optional<std::string> ownAuthToken;
    std::optional<std::string> tag;
    std::int64_t build;
    std::optional<std::string> deviceId;
    std::string authToken, deviceHeader, canal, versao;
  };
  // The rows vary one input at a time from the signed-in case. They show that the device header
  // goes out only alongside a non-empty token, that build 0 sends no version, and that the channel
  // and version headers do not depend on a session.
  const std::vector<Case> cases{
      {"signed in", "jwt-1", {}, "narvo-canal-linux", 77, "dev-9", "jwt-1", "dev-9", "narvo-canal-linux", "77"},
      {"no token", {}, {}, "narvo-canal-linux", 77, "dev-9", "", "", "narvo-canal-linux", "77"},
      {"empty token", "", {}, "narvo-canal-linux", 77, "dev-9", "", "", "narvo-canal-linux", "77"},
      {"own auth-token kept", "jwt-1", "mine", "narvo-canal-linux", 77, "dev-9", "mine", "dev-9", "narvo-canal-linux", "77"},
      {"no channel tag", "jwt-1", {}, {}, 77, "dev-9", "jwt-1", "dev-9", "", ""},
      {"build 0", "jwt-1", {}, "narvo-canal-linux", 0, "dev-9", "jwt-1", "dev-9", "narvo-canal-linux", ""},
      {"no device id", "jwt-1", {}, "narvo-canal-linux", 5, {}, "jwt-1", "", "narvo-canal-linux", "5"},
  };
  server.on("GET", "/h", ScriptedReply{.body = "{}"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the token of the previous row would still be stored when the "no token" row
    // runs.
    storage.values.clear();
    // An absent token and an empty one are different states of the store, and both must end up
    // sending no session header.
    if (c.token) storage.values[kJwtTokenKey] = *c.token;
    // Build, tag and device id are bound when a client is built, so every row needs its own.
    auto api = makeClient(c.build, c.tag, c.deviceId);
    HttpRequest request;
    request.path = "/h";
    if (c.ownAuthToken) {
      // The caller's session header stays; the client's own headers are always replaced.
      request.headers.set("auth-token", *c.ownAuthToken);
      // In the "no channel tag" and "build 0" rows these would matter most, but only the "own
      // auth-token kept" row sets them: there "stale" must arrive as narvo-canal-linux and "1" as
      // 77.
      request.headers.set("x-narvo-canal", "stale");
      request.headers.set("x-narvo-versao", "1");
    }
    wait(api->http().fetch(request));
    // The fetch has finished, so the newest recorded request is the one from this row.
    RecordedRequest seen = server.requests().back();
    EXPECT_EQ(seen.header("auth-token"), c.authToken);
    EXPECT_EQ(seen.header("x-stable-device-id"), c.deviceHeader);
    EXPECT_EQ(seen.header("x-narvo-canal"), c.canal);
    EXPECT_EQ(seen.header("x-narvo-versao"), c.versao);
    EXPECT_EQ(seen.header("x-device-id"), "");
  }
}

TEST_F(ApiClientTest, CacheAnswersOrdinaryPathsAndBypassesSessionAndPasswordPaths) {
  signIn();
  // Every path gets the same cacheable reply, which leaves the path as the only thing that can
  // decide whether the second GET is served from the store.
  ScriptedReply cacheable{.body = "{\"v\":1}"};
  cacheable.headers.emplace("cache-control", "max-age=300");
  for (const char* path : {"/trending", "/version", "/auth/me", "/sync/xtream-accounts", "/user/xtream-accounts",
                           "/tickets", "/notifications/x"}) {
    SCOPED_TRACE(path);
    server.on("GET", path, cacheable);
    wait(client().http().get(path));
    // The fake clock has not moved since the first GET, so a stored reply is still well inside its
    // 300 seconds. For /trending the server therefore sees 1 request, and for each of the other
    // paths 2.
    HttpReply second = wait(client().http().get(path));
    bool shouldCache = std::string(path) == "/trending";
    EXPECT_EQ(second.fromCache, shouldCache);
    EXPECT_EQ(server.requestCount(path), shouldCache ? 1u : 2u);
  }
  // The bypassed paths must not be written to the store either; only the /trending reply is in it.
  EXPECT_EQ(ClientAccess::responseStore(client()).size(), 1u);
  // Clearing the session has to drop cached replies along with the tokens, or data fetched for one
  // account would remain available to the next.
  wait(client().clearSession());
  EXPECT_EQ(ClientAccess::responseStore(client()).size(), 0u);
  EXPECT_TRUE(storage.values.empty());
}

TEST_F(ApiClientTest, GetsAreRetriedThreeTimesWithGrowingWaits) {
  ScriptedReply busy{.status = 503};
  // Three busy replies use up all the retries, so the good reply is reached on the fourth and last
  // possible attempt.
  server.onSequence("GET", "/flaky", {busy, busy, busy, ScriptedReply{.body = "{\"ok\":1}"}});
  HttpReply reply = wait(client().http().get("/flaky"));
  EXPECT_EQ(reply.data.intOr("ok", 0), 1);
  EXPECT_EQ(server.requestCount("/flaky"), 4u);
  ASSERT_EQ(waits.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    // The base wait doubles per retry, giving 500, 1000 and 2000 ms, and the jitter adds less than
    // 250 ms. The second wait must therefore lie from 1000 up to, but not including, 1250 ms.
    auto base = std::chrono::milliseconds(500 << n);
    EXPECT_GE(waits[n], base);
    EXPECT_LT(waits[n], base + 250ms);
  }

  waits.clear();
  server.on("GET", "/down", busy);
  auto failure = failureOf(client().http().get("/down"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 503);
  EXPECT_EQ(server.requestCount("/down"), 4u);  // one attempt and three retries

  struct NoRetry {
    const char* method;
    int status;
  };
  // The first four rows use statuses that signal a passing problem, yet a write must not be
  // repeated because the server may already have acted on it. The two GET rows show that the
  // method alone is not enough: 500 and 404 are final.
  for (NoRetry c : {NoRetry{"POST", 503}, NoRetry{"PUT", 429}, NoRetry{"PATCH", 502}, NoRetry{"DELETE", 504},
                    NoRetry{"GET", 500}, NoRetry{"GET", 404}}) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
    // All rows share one path, so the count has to start from zero for each.
    server.clearRequests();
    server.on(c.method, "/once", ScriptedReply{.status = c.status});
    HttpRequest r;
    r.method = c.method;
    r.path = "/once";
    EXPECT_TRUE(failureOf(client().http().fetch(r)));
    EXPECT_EQ(server.requestCount("/once"), 1u);
  }
}

// A usable header replaces the computed wait exactly, with no jitter; anything else falls back to
// the growing wait.
TEST_F(ApiClientTest, RetryAfterIsHonouredFromOneTo59Seconds) {
  HttpRequest request;
  request.path = "/x";
  struct Case {
    std::string header;
    // No value means the header is ignored and the computed range is expected instead.
    std::optional<Duration> exact;
  };
  // 1 and 59 are the accepted ends of the range. 0 and 60 fall just outside it, and "soon" and
  // "2.5" are not whole numbers.
  for (const Case& c : {Case{"1", 1s}, Case{"59", 59s}, Case{"0", {}}, Case{"60", {}}, Case{"soon", {}},
                        Case{"2.5", {}}}) {
    SCOPED_TRACE(c.header);
    HttpReply reply;
    reply.statusCode = 429;
    reply.headers.set("retry-after", c.header);
    HttpFailure failure(HttpErrorKind::badResponse, "busy", request, reply);
    // The second argument is the zero-based retry index. Index 1 gives a base of 500 * 2 = 1000
    // ms, hence the fallback range of 1000 to under 1250 ms below.
    Duration d = client().retryDelay(failure, 1);
    if (c.exact) {
      EXPECT_EQ(d, *c.exact);
    } else {
      EXPECT_GE(d, 1000ms);
      EXPECT_LT(d, 1250ms);
    }
  }
  // Connection failures are retried like 429s; a connection to a closed port is one.
  EXPECT_TRUE(ApiClient::retryPolicy(HttpFailure(HttpErrorKind::connectionError, "x", request), 2));
  // Indexes 0 to 2 are the three permitted retries, so index 3 is refused even for a failure that
  // is otherwise retryable.
  EXPECT_FALSE(ApiClient::retryPolicy(HttpFailure(HttpErrorKind::connectionError, "x", request), 3));
  // A bad certificate and a cancellation are refused at the very first index: repeating would not
  // mend the one and would override the caller's wish in the other.
  EXPECT_FALSE(ApiClient::retryPolicy(HttpFailure(HttpErrorKind::badCertificate, "x", request), 0));
  EXPECT_FALSE(ApiClient::retryPolicy(HttpFailure(HttpErrorKind::cancelled, "x", request), 0));
}

TEST_F(ApiClientTest, A401IsRefreshedOnceAndRepeatedWithTheNewToken) {
  signIn();
  // The handler compares against the fixture's token by reference, which stays valid for as long
  // as the test body runs.
  server.onHandler("GET", "/me", [&](const RecordedRequest& r) { return unauthorizedUnless(r, newToken); });
  server.on("POST", "/auth/refresh", ScriptedReply{.body = "{\"token\":\"" + newToken + "\"}"});
  HttpReply reply = wait(client().http().get("/me"));
  EXPECT_EQ(reply.data.boolOr("ok", false), true);
  EXPECT_EQ(server.requestCount("/auth/refresh"), 1u);
  EXPECT_EQ(server.requestCount("/me"), 2u);
  // The order is the first /me, then the refresh, then the repeated /me, so index 1 is the
  // refresh.
  auto refresh = server.requests()[1];
  EXPECT_EQ(refresh.body, "{\"refreshToken\":\"refresh-1\"}");
  EXPECT_EQ(storage.get(kJwtTokenKey), newToken);
  EXPECT_EQ(storage.get(kRefreshTokenKey), "refresh-1");  // none new: the old one stays
  EXPECT_EQ(storage.get(kJwtExpiresAtKey), "2030-01-01T00:00:00.000Z");
  // A refresh that succeeds is invisible to the app: the expiry callback must not fire.
  EXPECT_EQ(sessionExpired, 0);
}

// Requests that fail while a refresh is running wait for its result and then repeat, instead of
// each starting another with the same refresh token.
TEST_F(ApiClientTest, ConcurrentFailuresShareOneRefresh) {
  signIn();
  server.onHandler("GET", "/p", [&](const RecordedRequest& r) { return unauthorizedUnless(r, newToken); });
  // The delay keeps the refresh open long enough for the other 401 replies to arrive and join it.
  server.on("POST", "/auth/refresh",
            ScriptedReply{.body = "{\"token\":\"" + newToken + "\",\"refreshToken\":\"refresh-2\"}", .delay = 100ms});
  std::vector<std::shared_ptr<test::Outcome<HttpReply>>> outs;
  // Each task is started without waiting for it, so all five overlap. The query makes the targets
  // differ, while the request count still groups them under the one path.
  for (int i = 0; i < 5; ++i) outs.push_back(watch(client().http().get("/p", {{"i", std::to_string(i)}})));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 5s));
  for (auto& o : outs) EXPECT_FALSE(o->error) << test::errorText(*o);
  EXPECT_EQ(server.requestCount("/auth/refresh"), 1u);
  // Five attempts with the old token plus five repeats with the new one.
  EXPECT_EQ(server.requestCount("/p"), 10u);
  EXPECT_EQ(storage.get(kRefreshTokenKey), "refresh-2");
}

TEST_F(ApiClientTest, ARepeatThatFailsAgainReportsThe401WithoutASecondRefresh) {
  signIn();
  server.on("GET", "/me", ScriptedReply{.status = 401});
  server.on("POST", "/auth/refresh", ScriptedReply{.body = "{\"token\":\"t2\"}"});
  auto failure = failureOf(client().http().get("/me"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 401);
  // The reported failure belongs to the original attempt, not to the repeat that went out with
  // "t2".
  EXPECT_EQ(failure->request().headers.get("auth-token"), "old-token");
  EXPECT_EQ(server.requestCount("/auth/refresh"), 1u);
  EXPECT_EQ(server.requestCount("/me"), 2u);

  // Requests without a session (a sign-in) and the refresh itself are never refreshed.
  storage.values.clear();
  server.clearRequests();
  server.on("POST", "/auth/login", ScriptedReply{.status = 401});
  // With no stored token there is no session to renew, so a wrong password reaches the sign-in
  // caller as a plain 401.
  EXPECT_TRUE(failureOf(client().http().post("/auth/login")));
  EXPECT_EQ(server.requestCount("/auth/refresh"), 0u);
}

TEST_F(ApiClientTest, ARefusedRefreshEndsTheSessionAndTellsTheAppOnce) {
  signIn();
  // Filling the expiry key as well lets the empty-store check below prove that all three session
  // keys are removed.
  storage.values[kJwtExpiresAtKey] = "2024-01-01T00:00:00.000Z";
  server.on("GET", "/data", ScriptedReply{.status = 401});
  // The delay makes the three requests share this one refusal, which is what puts the single
  // callback to the test.
  server.on("POST", "/auth/refresh", ScriptedReply{.status = 401, .delay = 100ms});
  std::vector<std::shared_ptr<test::Outcome<HttpReply>>> outs;
  for (int i = 0; i < 3; ++i) outs.push_back(watch(client().http().get("/data", {{"i", std::to_string(i)}})));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 5s));
  for (auto& o : outs) EXPECT_TRUE(o->error);
  EXPECT_EQ(server.requestCount("/auth/refresh"), 1u);
  EXPECT_TRUE(storage.values.empty());
  EXPECT_EQ(sessionExpired, 1);
  // With the tokens gone nothing is refreshed any more.
  Result<void> again = wait(client().refreshSession());
  EXPECT_EQ(again.error().code(), "NO_REFRESH_TOKEN");
  EXPECT_EQ(server.requestCount("/auth/refresh"), 1u);
}

// A refresh that fails without being refused says nothing about the session, so the tokens stay
// and further attempts are held back for a while.
TEST_F(ApiClientTest, FailedRefreshesCoolDownFor45Seconds) {
  struct Case {
    const char* name;
    ScriptedReply refreshReply;
    std::string code;
  };
  // Each row is a reply that yields no new token yet is not a refusal. A successful status does
  // not help: without a token in the body the refresh still counts as failed.
  const std::vector<Case> cases{
      {"server error", ScriptedReply{.status = 500}, "SERVER_ERROR"},
      {"200 without a token", ScriptedReply{.body = "{\"refreshToken\":\"r\"}"}, "SERVER_ERROR"},
      {"204", ScriptedReply{.status = 204}, "SERVER_ERROR"},
      {"not an object", ScriptedReply{.body = "[1]"}, "UNKNOWN_ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The third call of a row fails too and starts a new cooldown, so a client shared between rows
    // would begin the next row already blocked.
    auto api = makeClient();
    signIn();
    server.clearRequests();
    server.on("POST", "/auth/refresh", c.refreshReply);
    Result<void> first = wait(api->refreshSession());
    ASSERT_TRUE(first.isFailure());
    EXPECT_EQ(first.error().code(), c.code);
    // 10 seconds is inside the window, so the second call must be answered without reaching the
    // server.
    clock.advance(10s);
    Result<void> second = wait(api->refreshSession());
    EXPECT_EQ(second.error().code(), "REFRESH_COOLDOWN");
    EXPECT_EQ(server.requestCount("/auth/refresh"), 1u);
    EXPECT_EQ(storage.get(kJwtTokenKey), "old-token");  // the session survives an outage
    // 10 + 36 = 46 seconds since the first failure, just past the 45, so a request goes out again.
    clock.advance(36s);
    wait(api->refreshSession());
    EXPECT_EQ(server.requestCount("/auth/refresh"), 2u);
    EXPECT_EQ(sessionExpired, 0);
  }

  // A 401 during the cooldown reaches the caller and keeps the tokens.
  server.on("GET", "/x", ScriptedReply{.status = 401});
  auto failure = failureOf(client().http().get("/x"));  // the fixture client's first refresh fails
  // One second later the refresh is refused locally, and the caller must see the original 401
  // rather than the cooldown error.
  clock.advance(1s);
  failure = failureOf(client().http().get("/x"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 401);
  EXPECT_EQ(storage.get(kJwtTokenKey), "old-token");
}

TEST_F(ApiClientTest, BlockedAccountsEndTheSessionAndReachTheAppOnce) {
  signIn();
  // The blanks around the reason check that it is trimmed before it reaches the callback.
  ScriptedReply block{.status = 403, .body = "{\"error\":\"ACCOUNT_BLOCKED\",\"motivo\":\" fraude \"}"};
  ScriptedReply cacheable{.body = "{}"};
  cacheable.headers.emplace("cache-control", "max-age=300");
  server.on("GET", "/trending", cacheable);
  // The store must hold an entry before the block, or finding it empty afterwards would prove
  // nothing.
  wait(client().http().get("/trending"));
  server.on("GET", "/games", block);
  EXPECT_TRUE(failureOf(client().http().get("/games")));
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0], (BlockedAccountInfo{"ACCOUNT_BLOCKED", "fraude"}));
  EXPECT_TRUE(storage.values.empty());
  EXPECT_EQ(ClientAccess::responseStore(client()).size(), 0u);

  // A sign-in refused as blocked is left to its caller.
  blocked.clear();
  // The same body that ended the session above must not trigger the callback here, since the
  // sign-in caller handles the refusal itself.
  server.on("POST", "/auth/login", block);
  EXPECT_TRUE(failureOf(client().http().post("/auth/login")));
  EXPECT_TRUE(blocked.empty());

  // A refresh answered as blocked: one callback, not one from each layer.
  signIn();
  server.on("GET", "/me", ScriptedReply{.status = 401});
  // This reply names its reason under "reason" where the earlier one used "motivo"; both keys have
  // to be understood.
  server.on("POST", "/auth/refresh",
            ScriptedReply{.status = 403, .body = "{\"error\":\"REDE_BLOQUEADA\",\"reason\":\"vpn\"}"});
  EXPECT_TRUE(failureOf(client().http().get("/me")));
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0], (BlockedAccountInfo{"REDE_BLOQUEADA", "vpn"}));
  // A block takes the place of the expiry notice, so the app is not told two things about one
  // event.
  EXPECT_EQ(sessionExpired, 0);
  EXPECT_TRUE(storage.values.empty());
}

TEST_F(ApiClientTest, A426DemandIsStoredAndStillFailsTheRequest) {
  // The demanded build, 90, is above the 77 that the fixture's client reports.
  server.on("GET", "/trending",
            ScriptedReply{.status = 426, .body = "{\"error\":\"ATUALIZACAO_OBRIGATORIA\",\"minima\":90}"});
  auto failure = failureOf(client().http().get("/trending"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 426);
  EXPECT_EQ(versao().exigida().value(), 90);
  // The demand is also written to the preferences file's data, not just held in memory.
  EXPECT_EQ(prefs->getInt(kVersaoExigidaKey), 90);
}

TEST(BackendUrlTest, OnlyHttpsOrLoopbackHttpIsAccepted) {
  // No accepted value means the address is rejected; otherwise it is the normalized form, which
  // ends in exactly one slash.
  struct Case {
    const char* url;
    std::optional<std::string> accepted;
  };
  // The host is compared as a whole, so 127.0.0.1.example.com does not pass for loopback although
  // it starts like it. User details, a query, an empty host and other schemes are rejected even
  // where the rest would do.
  for (const Case& c : std::vector<Case>{
           {"https://api.example.com", "https://api.example.com/"},
           {"https://api.example.com/v1//", "https://api.example.com/v1/"},
           {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
           {"http://localhost:3000/", "http://localhost:3000/"},
           {"http://[::1]:9/", "http://[::1]:9/"},
           {"http://api.example.com", std::nullopt},
           {"http://127.0.0.1.example.com", std::nullopt},
           {"https://user:pw@api.example.com", std::nullopt},
           {"ftp://api.example.com", std::nullopt},
           {"https://", std::nullopt},
           {"https://api.example.com/?x=1", std::nullopt},
       }) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(acceptedBackendUrl(c.url), c.accepted);
  }
  ::setenv(kBackendUrlVariable, "http://127.0.0.1:9999", 1);
  // The variable is read on each call, which is why changing it between the two checks changes the
  // answer.
  EXPECT_EQ(backendBaseUrl(), "http://127.0.0.1:9999/");
  ::setenv(kBackendUrlVariable, "http://evil.example.com", 1);
  // A rejected override is not an error: the built-in address is used instead.
  EXPECT_EQ(backendBaseUrl(), builtInBackendUrl());
  ::unsetenv(kBackendUrlVariable);
  EXPECT_TRUE(builtInBackendUrl().starts_with("https://"));
}

}  // namespace
}  // namespace narvo::core
