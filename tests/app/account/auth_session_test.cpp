// The account session over the real secure store and a scripted backend: token keys, the owner
// of the local data, the start-up sign-in on the fake clock, sign-out and blocked accounts.
#include <gtest/gtest.h>

#include "app/account/auth_provider.hpp"
#include "app/core/async/completer.hpp"
#include "tests/app/account/auth_test_support.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::account {
namespace {

using namespace std::chrono_literals;
using core::test::makeJwt;
using test::LogCapture;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using std::optional;
using std::string;

// Adds stored sessions, scripted user replies and a notification counter to the shared fixture.
// Server delays run in real time while the session's time limits run on the fake clock, so a test
// can let one pass without the other.
class AuthSessionTest : public test::AuthTest {
 protected:
  // A stored session of user id, with the stored user object when given.
  void storeSession(const string& id, optional<string> userJson = std::nullopt) {
    // Neither the expiry nor the owner of the local data is written here. A test that depends on
    // the owner stores it itself.
    store(core::kJwtTokenKey, tokenOf(id));
    store(core::kRefreshTokenKey, "refresh-" + id);
    if (userJson) store(kUserDataKey, *userJson);
  }
  // The same id gives the same token, so a test can build it again to compare it with a request
  // header.
  static string tokenOf(const string& id) { return makeJwt(R"({"id":")" + id + R"(","exp":1893456000})"); }
  ScriptedReply me(const string& id, const string& name, std::chrono::milliseconds delay = 0ms) {
    return ScriptedReply{.body = R"({"id":")" + id + R"(","name":")" + name + R"("})", .delay = delay};
  }
  int notifications = 0;
  // Every call adds one more listener, so a test calls this once, at the point from which
  // notifications should count.
  void countNotifications() { auth().addListener([this] { ++notifications; }); }
};

TEST_F(AuthSessionTest, TokenKeysAreWrittenInTheirFormats) {
  struct Case {
    const char* name;
    string token;
    optional<string> refresh;
    string refreshAfter;
    string expiresAt;
  };
  // A numeric "exp" is written as it stands even when it is past: 1700000000 becomes
  // 2023-11-14T22:13:20Z although the fake clock is in 2024. Only a missing or non-integer claim
  // falls back to an hour from now.
  const std::vector<Case> cases{
      {"expiry from the claim", makeJwt(R"({"id":"u1","exp":1893456000})"), "r-new", "r-new", "2030-01-01T00:00:00.000Z"},
      // The fake wall clock starts at 2024-01-01T00:00:00Z; without "exp" it is now plus an hour, in UTC.
      {"no exp", makeJwt(R"({"id":"u1"})"), "r-new", "r-new", "2024-01-01T01:00:00.000Z"},
      {"exp not an integer", makeJwt(R"({"exp":"soon"})"), std::nullopt, "r-old", "2024-01-01T01:00:00.000Z"},
      {"no refresh token keeps the stored one", makeJwt(R"({"exp":1700000000})"), std::nullopt, "r-old",
       "2023-11-14T22:13:20.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the old refresh token back for each case. Otherwise "r-new" from an earlier case would
    // remain and the cases without a refresh token would compare against the wrong value.
    store(core::kRefreshTokenKey, "r-old");
    wait(auth().saveSessionTokens(c.token, c.refresh));
    EXPECT_EQ(stored(core::kJwtTokenKey), c.token);
    EXPECT_EQ(stored(core::kRefreshTokenKey), c.refreshAfter);
    EXPECT_EQ(stored(core::kJwtExpiresAtKey), c.expiresAt);
  }
}

TEST_F(AuthSessionTest, TheOwnerCheckWipesOnlyAnotherUsersData) {
  struct Case {
    const char* name;
    optional<string> owner;
    optional<string> storedUser;
    bool wipe;
    bool userDataKept;
  };
  // The signed-in token is u1's in every case. A recorded owner decides first; without one, the id
  // of the stored user stands in for it, so u9's data is wiped while a store with neither is left
  // alone.
  const std::vector<Case> cases{
      {"same owner", "u1", R"({"id":"u1","name":"Ana"})", false, true},
      // The stored user goes with the other owner's data.
      {"other owner", "u2", R"({"id":"u1","name":"Ana"})", true, false},
      {"no owner, stored user of another id", std::nullopt, R"({"id":"u9","name":"Bia"})", true, false},
      {"no owner and no stored user", std::nullopt, std::nullopt, false, false},
      {"empty owner counts as none", "", R"({"id":"u1"})", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, and storeSession leaves the user key alone when a case has none,
    // so both keys are cleared first.
    wait(secure().remove(kDonoDosDadosLocaisKey, {}));
    wait(secure().remove(kUserDataKey, {}));
    if (c.owner) store(kDonoDosDadosLocaisKey, *c.owner);
    storeSession("u1", c.storedUser);
    // A 404 makes the fetch fail without ending the session, so the user seen afterwards can only
    // come from the store.
    server.on("GET", "/auth/me", ScriptedReply{.status = 404});
    wipes = 0;
    // A new provider per case starts without the previous case's user in memory.
    auto provider = makeProvider();
    finish(provider->tryAutoLogin());
    EXPECT_EQ(wipes, c.wipe ? 1 : 0);
    // The owner ends as u1 whether or not there was a wipe, so the next start finds a matching
    // owner.
    EXPECT_EQ(stored(kDonoDosDadosLocaisKey), "u1");
    EXPECT_EQ(stored(kUserDataKey).has_value(), c.userDataKept);
    EXPECT_EQ(provider->user().has_value(), c.userDataKept) << "the stored user is restored only when it is this user's";
  }
}

TEST_F(AuthSessionTest, AFailingWipeIsLoggedAndTheSignInGoesOn) {
  store(kDonoDosDadosLocaisKey, "u2");
  storeSession("u1");
  server.on("GET", "/auth/me", me("u1", "Ana"));
  // Replaces the counting callback that makeProvider installed with one whose task fails.
  auth().onLocalDataOwnerChanged = [] {
    return core::Task<void>::fromError(std::make_exception_ptr(std::runtime_error("disk gone")));
  };
  finish(auth().tryAutoLogin(true));
  EXPECT_TRUE(LogCapture::instance().contains("Falha ao apagar os dados locais do usuário anterior"));
  // The owner moves to u1 even though the wipe failed, and the fetch still brings the user.
  EXPECT_EQ(stored(kDonoDosDadosLocaisKey), "u1");
  ASSERT_TRUE(auth().user());
  EXPECT_EQ(auth().user()->at("name").asString(), "Ana");
}

TEST_F(AuthSessionTest, NoStoredTokenEndsAtOnceWithoutARequest) {
  countNotifications();
  finish(auth().tryAutoLogin(true));
  EXPECT_TRUE(auth().isInitialized());
  EXPECT_FALSE(auth().user());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(signedIn, 0);
  // A timer left behind would fire later and notify about an attempt that is long over.
  EXPECT_EQ(clock.pendingTimers(), 0u) << "the safety timer is cancelled";
}

TEST_F(AuthSessionTest, TheStoredUserIsShownEarlyAndReplacedByTheFetchedOne) {
  storeSession("u1", R"({"id":"u1","name":"Stored"})");
  server.on("GET", "/auth/me", me("u1", "Fresh", 300ms));
  std::vector<std::pair<bool, string>> seen;  // isInitialized and the user's name at each notification
  auth().addListener([&] {
    seen.emplace_back(auth().isInitialized(), auth().user() ? auth().user()->at("name").asString() : "");
  });
  // watch hands back a record of the outcome without waiting, so the state in the middle of the
  // attempt can be checked.
  auto out = watch(auth().tryAutoLogin(true));
  // This loop does not move the fake clock, so the gate is opened by the stored user and not by
  // the safety timer.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return auth().isInitialized(); }));
  EXPECT_FALSE(out->done) << "the gate may open while the fetch runs";
  EXPECT_EQ(auth().user()->at("name").asString(), "Stored");
  drive([&] { return out->done; });
  EXPECT_EQ(auth().user()->at("name").asString(), "Fresh");
  EXPECT_EQ(nlohmann::json::parse(*stored(kUserDataKey))["name"], "Fresh");
  ASSERT_FALSE(seen.empty());
  // The first notification comes before the stored user is loaded: not initialized, and no name.
  EXPECT_EQ(seen.front(), std::make_pair(false, string())) << "the attempt notifies when it starts";
  EXPECT_EQ(signedIn, 1);
  RecordedRequest request = server.requests().back();
  EXPECT_EQ(request.header("auth-token"), tokenOf("u1"));
  EXPECT_EQ(request.param("_t"), std::to_string(1704067200000LL)) << "the fake wall clock in milliseconds";
}

TEST_F(AuthSessionTest, ASlowFetchEndsAfterTenSecondsWithTheStoredUser) {
  storeSession("u1", R"({"id":"u1","name":"Stored"})");
  // The reply takes 1.5 s of real time, long enough for the fake clock to reach the limit while
  // the request is still open.
  server.on("GET", "/auth/me", me("u1", "Late", 1500ms));
  auto out = watch(auth().tryAutoLogin(false));
  // The limit is measured from the fetch, so the clock may move only once the request has reached
  // the server.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/auth/me") == 1; }));
  EXPECT_FALSE(auth().isInitialized()) << "without notifyEarly the gate waits";
  // Stopping at 9999 ms and then adding 1 ms pins the limit to exactly 10 s. The short loop run in
  // between gives an early timeout the chance to show itself.
  clock.advance(9999ms);
  narvo::test::runMainLoopFor(20ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  drive([&] { return out->done; });
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(auth().isInitialized());
  EXPECT_TRUE(LogCapture::instance().contains("fetchMe falhou — seguindo com cache local"));
  EXPECT_EQ(signedIn, 1) << "the stored session counts as signed in";
}

TEST_F(AuthSessionTest, TheSafetyTimerFiresOnceAndTheLateEndDoesNotNotifyAgain) {
  store(kDonoDosDadosLocaisKey, "u2");
  storeSession("u1");
  server.on("GET", "/auth/me", me("u1", "Ana"));
  // The wipe stays open until the test completes it, which holds the attempt at the owner check,
  // before any fetch.
  core::Completer<void> wipe;
  auth().onLocalDataOwnerChanged = [&] { return wipe.task(); };
  countNotifications();
  auto out = watch(auth().tryAutoLogin(true));
  // The log line shows that the attempt has reached the owner change. Notifications are counted
  // from here, so those of the start do not matter.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return LogCapture::instance().contains("Outro usuário Narvo"); }));
  int before = notifications;
  // 11999 ms leaves the gate closed and one more opens it, so the safety limit is 12 s.
  clock.advance(11999ms);
  EXPECT_FALSE(auth().isInitialized());
  clock.advance(1ms);
  EXPECT_TRUE(auth().isInitialized());
  EXPECT_EQ(notifications, before + 1);
  // Lets the held attempt run on to its fetch and its end, after the timer has already opened the
  // gate.
  wipe.complete();
  drive([&] { return out->done; });
  ASSERT_TRUE(out->done);
  int warnings = 0;
  for (const auto& r : LogCapture::instance().records())
    if (r.message() == "Timeout de seguranca: forçando inicializacao") ++warnings;
  EXPECT_EQ(warnings, 1);
  // Only the fetched user's change notified after the timer; the end of the attempt did not.
  EXPECT_EQ(notifications, before + 2);
}

TEST_F(AuthSessionTest, ARefusedSessionSignsOutAsExpiredAndKeepsTheLocalData) {
  storeSession("u1", R"({"id":"u1","name":"Ana"})");
  // Both the fetch and the renewal are refused. A refused fetch alone would lead to a renewal and
  // not to a sign-out.
  server.on("GET", "/auth/me", ScriptedReply{.status = 401, .body = R"({"error":"TOKEN_EXPIRED"})"});
  server.on("POST", "/auth/refresh", ScriptedReply{.status = 401, .body = R"({"error":"REFRESH_INVALID"})"});
  finish(auth().tryAutoLogin(true));
  // The fixture starts the expired sign-out as a detached task, so the attempt can end before it.
  // The test waits for the callback itself.
  drive([&] { return !signedOut.empty(); });
  EXPECT_EQ(signedOut, std::vector<bool>{true});
  EXPECT_FALSE(auth().user());
  EXPECT_FALSE(stored(core::kJwtTokenKey));
  EXPECT_FALSE(stored(core::kRefreshTokenKey));
  EXPECT_TRUE(stored(kUserDataKey)) << "an expired session keeps the stored user for the next sign-in";
  EXPECT_EQ(forgotLastAccount, 0);
  EXPECT_EQ(server.requestCount("/auth/logout"), 0u) << "the backend is not told";
}

TEST_F(AuthSessionTest, OverlappingStartUpAttemptsRunOneAfterTheOther) {
  storeSession("u1", R"({"id":"u1"})");
  std::mutex mutex;
  std::vector<std::pair<string, std::chrono::steady_clock::time_point>> arrivals;
  server.onHandler("GET", "/auth/me", [&](const RecordedRequest& r) {
    // The server's handler fills the list while the test's own code reads it further down, so both
    // sides take the mutex.
    std::lock_guard lock(mutex);
    arrivals.emplace_back(r.header("auth-token"), std::chrono::steady_clock::now());
    return ScriptedReply{.body = R"({"id":"u1"})", .delay = 300ms};
  });
  auto first = watch(auth().tryAutoLogin(true));
  // The first attempt has to have sent its request with the old token before new ones are saved.
  // Otherwise both attempts could carry the same token.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/auth/me") == 1; }));
  // The QR sign-in saves new tokens and starts its own attempt while the first one runs.
  wait(auth().saveSessionTokens(tokenOf("u1") + "x", "refresh-2"));
  auto second = watch(auth().tryAutoLogin());
  drive([&] { return first->done && second->done; });
  ASSERT_TRUE(first->done && second->done);
  std::lock_guard lock(mutex);
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[1].first, tokenOf("u1") + "x") << "the second attempt reads the tokens saved meanwhile";
  // Each reply is held back 300 ms after its request arrives, so a smaller gap would mean that the
  // two attempts overlapped.
  EXPECT_GE(arrivals[1].second - arrivals[0].second, 300ms) << "the second attempt starts after the first ends";
  EXPECT_EQ(signedIn, 2);
}

TEST_F(AuthSessionTest, SignInReplyWithoutUserFetchesItAndRunsOnSignedInOnALaterTurn) {
  store(core::kRefreshTokenKey, "refresh-old");
  server.on("GET", "/auth/me", me("u7", "Caio"));
  std::vector<int> signedInAtNotification;
  // Records how many times onSignedIn had run at each notification, to show their order.
  auth().addListener([&] { signedInAtNotification.push_back(signedIn); });
  // The reply has neither a user nor a refresh token. The user must then be fetched, and the
  // stored refresh token has to stay.
  engine::EncodableMap reply{{"token", tokenOf("u7")}, {"email_confirmacao_pendente", true}};
  finish(auth().applyLoginResponse(reply));
  ASSERT_TRUE(auth().user());
  EXPECT_EQ(auth().user()->at("name").asString(), "Caio");
  EXPECT_FALSE(auth().isEmailConfirmationPending()) << "the flag of a reply without user is not applied";
  EXPECT_EQ(stored(core::kRefreshTokenKey), "refresh-old");
  EXPECT_EQ(stored(kDonoDosDadosLocaisKey), "u7");
  ASSERT_FALSE(signedInAtNotification.empty());
  // Even the last notification came before the callback. It has run by the time finish returns, as
  // the next check shows.
  EXPECT_EQ(signedInAtNotification.back(), 0) << "onSignedIn never runs inside the step";
  EXPECT_EQ(signedIn, 1);

  engine::EncodableMap withUser{{"token", tokenOf("u7")},
                                {"refreshToken", "refresh-new"},
                                {"user", engine::EncodableMap{{"id", "u7"}, {"email", "caio@example.org"}}},
                                {"email_confirmacao_pendente", true}};
  finish(auth().applyLoginResponse(withUser));
  EXPECT_TRUE(auth().isEmailConfirmationPending());
  // The flag sits beside the user in the reply but is stored inside the user object, so that a
  // restored user still carries it.
  EXPECT_EQ(nlohmann::json::parse(*stored(kUserDataKey))["email_confirmacao_pendente"], true);
  EXPECT_EQ(stored(core::kRefreshTokenKey), "refresh-new");
  // Still the one request of the first reply: a reply that brings its user needs no fetch.
  EXPECT_EQ(server.requestCount("/auth/me"), 1u);
}

TEST_F(AuthSessionTest, SignOutWithTheBackendDownTriesThreeTimesAndStillSignsOut) {
  storeSession("u1", R"({"id":"u1"})");
  store(kDonoDosDadosLocaisKey, "u1");
  // The first try is cut off, the others hang past their limits.
  server.onSequence("POST", "/auth/logout",
                    {ScriptedReply{.body = "{\"ok\":true}", .cutAfter = 0}, ScriptedReply{.body = "{}", .delay = 1500ms}});
  auto out = watch(auth().logout());
  // A transfer count of zero means the cut connection has ended. The extra loop run then lets the
  // session handle the failure and start its pause.
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return server.requestCount("/auth/logout") == 1 && transport.activeTransfers() == 0; }));
  narvo::test::runMainLoopFor(100ms);
  ASSERT_EQ(clock.pendingTimers(), 1u) << "only the pause after the failed try";
  clock.advance(500ms);  // the pause after the first failure
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/auth/logout") == 2; }));
  clock.advance(5s);  // the second try's limit
  // Once the second try is given up, its limit is gone and one timer is left, the next pause.
  // Moving the clock sooner could miss that pause.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() == 1; }));
  clock.advance(1s);  // the pause
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/auth/logout") == 3; }));
  EXPECT_FALSE(out->done);
  EXPECT_TRUE(stored(core::kJwtTokenKey)) << "the local sign-out waits for the tries";
  // With this the clock has moved 0.5 + 5 + 1 + 7 = 13.5 s through pauses and limits, and the
  // third try is over as well.
  clock.advance(7s);
  drive([&] { return out->done; });
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(LogCapture::instance().contains("Falha ao avisar /auth/logout no backend apos 3 tentativas"));
  // False marks a sign-out the user asked for, which also removes the stored user and forgets the
  // last account. An expired one does neither.
  EXPECT_EQ(signedOut, std::vector<bool>{false});
  EXPECT_FALSE(auth().user());
  EXPECT_FALSE(stored(core::kJwtTokenKey));
  EXPECT_FALSE(stored(core::kJwtExpiresAtKey));
  EXPECT_FALSE(stored(kUserDataKey));
  EXPECT_EQ(stored(kDonoDosDadosLocaisKey), "u1") << "the owner survives every sign-out";
  EXPECT_EQ(forgotLastAccount, 1);
}

TEST_F(AuthSessionTest, TheFirstAcceptedLogoutNoticeEndsTheTries) {
  storeSession("u1", R"({"id":"u1"})");
  // The 500 counts as a failed try and the second reply as accepted, so no third request follows
  // and no failure is logged.
  server.onSequence("POST", "/auth/logout", {ScriptedReply{.status = 500}, ScriptedReply{.body = "{}"}});
  finish(auth().logout());
  EXPECT_EQ(server.requestCount("/auth/logout"), 2u);
  EXPECT_EQ(server.requests().back().body, "") << "the notice has no body";
  EXPECT_FALSE(LogCapture::instance().contains("Falha ao avisar"));
  EXPECT_EQ(signedOut, std::vector<bool>{false});
}

TEST_F(AuthSessionTest, ABlockedAccountReplyKeepsTheReportAndSignsOutAsExpired) {
  storeSession("u1", R"({"id":"u1"})");
  // The spaces around the reason are there to show that the report holds it trimmed.
  server.on("GET", "/auth/me",
            ScriptedReply{.status = 403, .body = R"({"error":"ACCOUNT_BLOCKED","motivo":" fraude "})"});
  // The failure is expected and the sign-out runs on its own, so the test watches the fetch and
  // waits for both.
  auto fetched = watch(auth().fetchMe());
  drive([&] { return fetched->done && !signedOut.empty(); });
  EXPECT_TRUE(fetched->error) << "fetchMe lets its failure through";
  ASSERT_TRUE(auth().blockedAccount());
  EXPECT_EQ(auth().blockedAccount()->code, "ACCOUNT_BLOCKED");
  EXPECT_EQ(auth().blockedAccount()->reason, "fraude");
  EXPECT_EQ(signedOut, std::vector<bool>{true});
  EXPECT_TRUE(stored(kUserDataKey));
  EXPECT_FALSE(stored(core::kJwtTokenKey));
  // Counting starts after the sign-out, so only the two clears can add to it. The second finds no
  // report left and does not notify, which gives 1.
  countNotifications();
  auth().clearBlockedAccount();
  auth().clearBlockedAccount();
  EXPECT_FALSE(auth().blockedAccount());
  EXPECT_EQ(notifications, 1);
}

}  // namespace
}  // namespace narvo::account
