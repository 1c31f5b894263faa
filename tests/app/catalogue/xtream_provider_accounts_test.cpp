// XtreamProvider's account operations, cloud copy, edits and removal over real parts: the fake
// Xtream-style server, scripted servers on 127.0.0.1 (a login that is no JSON, a TLS server of
// an unknown authority, the account backend), the real secure store, preferences and cache.
#include <map>
#include <mutex>

#include "app/catalogue/account_errors.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/api/token_refresher.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/app/catalogue/xtream_provider_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::catalogue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Task;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::FakeAccount;
using narvo::test::FakeFault;
using narvo::test::FakeXtreamServer;
using narvo::test::LoopbackServer;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using test::account;
using test::serverOptions;
using ProviderAccess = narvo::catalogue::test::XtreamProviderTestAccess;

// The account backend: a list of entries that GET, POST, PATCH and DELETE change as a real
// one would.
class FakeBackend {
 public:
  // The handlers keep this, so requests must have ended before the object goes. mutex_ guards
  // entries_ between the handlers and the tests' own calls.
  explicit FakeBackend(LoopbackServer& server) : server_(server) {
    server_.onHandler("GET", "/sync/xtream-accounts", [this](const RecordedRequest&) { return listReply(); });
    server_.onHandler("POST", "/user/xtream-accounts", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      nlohmann::json body = nlohmann::json::parse(r.body);
      // Stored under the id in the body, so a second POST of one id replaces the entry instead of
      // adding another.
      entries_[body["account_id"].get<std::string>()] = body;
      return ScriptedReply{.status = 201, .body = "{}"};
    });
  }
  // PATCH and DELETE of one id.
  void allow(const std::string& id) {
    // The id is part of the route, so each account that a test edits or deletes in the cloud needs
    // its own call to allow().
    server_.onHandler("PATCH", "/user/xtream-accounts/" + id, [this, id](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      // Only the fields that were sent change; the others stay. An id that is not there yet
      // becomes a new entry.
      if (!ignoreEdits) entries_[id].update(nlohmann::json::parse(r.body));
      return listReplyLocked();
    });
    server_.onHandler("DELETE", "/user/xtream-accounts/" + id, [this, id](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      // Erasing an absent id does nothing and still gets a 200, so repeating a deletion is
      // harmless.
      entries_.erase(id);
      return ScriptedReply{.status = 200, .body = "{}"};
    });
  }
  // Places an entry without a request, so count() does not see it. Dumping and parsing again gives
  // the plain JSON type that entries_ holds, whatever type toCloudJson() uses.
  void put(const XtreamAccount& a) {
    std::lock_guard lock(mutex_);
    entries_[a.id()] = nlohmann::json::parse(a.toCloudJson().dump());
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  bool has(const std::string& id) {
    std::lock_guard lock(mutex_);
    return entries_.count(id) != 0;
  }
  // Counts by method over every path the server has logged, so a test should use it only for
  // methods whose requests it can account for.
  std::size_t count(const std::string& method) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests())
      if (r.method == method) ++n;
    return n;
  }
  // While true, a PATCH is answered as usual but with the old values, like a server that accepts
  // an edit and does not apply it.
  bool ignoreEdits = false;

 private:
  ScriptedReply listReply() {
    std::lock_guard lock(mutex_);
    return listReplyLocked();
  }
  // For callers that already hold mutex_. std::mutex cannot be locked twice by one thread, so the
  // PATCH handler would hang if it called listReply().
  ScriptedReply listReplyLocked() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, entry] : entries_) list.push_back(entry);
    return ScriptedReply{.body = nlohmann::json{{"accounts", list}}.dump()};
  }
  LoopbackServer& server_;
  std::mutex mutex_;
  std::map<std::string, nlohmann::json> entries_;
};

// Adds an account backend and a real ApiClient to the provider fixture. Tests usually call
// signIn(), fill the backend, start() the provider, and then compare three places: the provider's
// list, the secure store and the backend.
class AccountOperationsTest : public test::XtreamProviderTest {
 protected:
  void SetUp() override {
    XtreamProviderTest::SetUp();
    // Built before api_, which keeps a bare pointer to it. The lambdas read prefs_ only when they
    // are called.
    versao_ = std::make_unique<core::VersaoExigida>(core::VersaoExigida::Dependencies{
        [this] { return Task<core::AppPreferences*>::fromValue(prefs_.get()); }, [] { return std::int64_t(77); },
        [] { return std::optional<std::string>("narvo-canal-linux"); }});
    // The wait function completes at once, so a pause the client asks for takes neither real time
    // nor time on the fake clock. The fixed device id and seed keep runs alike.
    api_ = std::make_unique<core::ApiClient>(core::ApiClient::Dependencies{
        .baseUrl = backendServer.baseUrl(),
        .transport = &transport,
        .storage = [this]() -> core::SecureStorage& { return *storage_; },
        .stableDeviceId = [] { return Task<std::optional<std::string>>::fromValue(std::string("device-1")); },
        .channelTag = [] { return std::optional<std::string>("narvo-canal-linux"); },
        .requiredVersion = versao_.get(),
        .clock = &clock,
        .wait = [](core::Duration) { return Task<void>::fromValue(); },
        .jitterSeed = 7,
    });
  }
  void TearDown() override {
    // Transfers still use the backend and the objects of the base class, so they get up to 5 s to
    // end before the base takes anything down.
    narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, 5s);
    XtreamProviderTest::TearDown();
  }
  // Gives the provider its way to the cloud; api_ must exist by the time the options are filled
  // in.
  void configure(XtreamProviderOptions& o) override { o.api = api_.get(); }
  // The stored token is what makes the provider count as signed in; removing it again signs out.
  void signIn() { wait(storage_->write(core::kJwtTokenKey, "token-1", core::sharedSecureOptions())); }
  // Reads the secure store and not the provider, so a test can tell a saved change from one that
  // is only in memory. No stored text gives an empty list.
  std::vector<XtreamAccount> storedAccounts() {
    auto text = wait(storage_->read(kAccountsKey, {}));
    std::vector<XtreamAccount> out;
    if (!text) return out;
    for (const auto& j : nlohmann::ordered_json::parse(*text)) out.push_back(XtreamAccount::fromJson(j));
    return out;
  }
  // A key that was never written reads as an empty set, so tests cannot tell "cleared" from "never
  // set" with it.
  IdSet prefSet(const char* key) {
    IdSet ids;
    for (const auto& id : prefs_->getStringList(key).value_or(core::StringList{})) ids.insert(id);
    return ids;
  }
  // Turns the outcome into text that EXPECT_EQ can compare. A task that succeeds gives "(no
  // failure)", so an unexpected success shows up as a mismatch.
  template <class T>
  std::string failureText(Task<T> task) {
    try {
      wait(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }
  // Lets background pushes and deletions end.
  void settle() {
    // The condition is never true, so the loop runs for the full 200 ms. That gives background
    // work time to start; without it the next wait could see zero transfers simply because none
    // had begun.
    narvo::test::runMainLoopUntil([] { return false; }, 200ms);
    narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, 5s);
  }

  LoopbackServer backendServer;
  // Registers its routes on backendServer while being built, so the server must be declared first.
  FakeBackend backend{backendServer};
  std::unique_ptr<core::VersaoExigida> versao_;
  std::unique_ptr<core::ApiClient> api_;
};

// ---- adding -------------------------------------------------------------------------------

TEST_F(AccountOperationsTest, AddDropsTheSlashReplacesTheSameSourceAndKeepsItsLook) {
  FakeXtreamServer server(serverOptions());
  // The same user with a second password, so that both logins used below are accepted.
  server.addAccount(FakeAccount{"user", "new"});
  start({});
  AccountChange added = wait(provider->addAccount(server.baseUrl() + "/", "user", "pass", std::nullopt));
  EXPECT_TRUE(added.saved);
  // The flag tells that https was given and http was stored. Here http was typed, so it stays
  // false although the stored address is http.
  EXPECT_FALSE(added.savedOverHttp);
  ASSERT_EQ(provider->accounts().size(), 1u);
  // A copy, because the next add replaces the entry in the list that a reference would point into.
  const XtreamAccount first = provider->accounts()[0];
  EXPECT_EQ(first.url(), server.baseUrl());
  EXPECT_EQ(provider->activeAccountId(), first.id());
  EXPECT_EQ(first.avatarIndex(), 0);
  ASSERT_TRUE(first.profileColor());

  // Moves the clock so that an id derived from the time could not equal the first one by chance;
  // it must be kept on purpose.
  clock.advance(5ms);
  wait(provider->addAccount(server.baseUrl(), "user", "new", std::nullopt));  // same server, user and name
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].id(), first.id());
  EXPECT_EQ(provider->accounts()[0].profileColor(), first.profileColor());
  EXPECT_EQ(provider->accounts()[0].password(), "new");

  // The profile name is part of what makes a source the same. With "Sala" the same server and user
  // give a second account, which takes the next avatar index, 1.
  wait(provider->addAccount(server.baseUrl(), "user", "pass", std::string("Sala")));  // another profile
  ASSERT_EQ(provider->accounts().size(), 2u);
  EXPECT_NE(provider->accounts()[1].id(), first.id());
  EXPECT_EQ(provider->accounts()[1].avatarIndex(), 1);
  EXPECT_EQ(storedAccounts(), provider->accounts());
}

TEST_F(AccountOperationsTest, FailedChecksGiveTheAddFormsTexts) {
  FakeXtreamServer server(serverOptions());
  LoopbackServer plain;
  // A reply that is no JSON counts as a refused login, although its HTTP status is a success.
  plain.on("GET", "/player_api.php", ScriptedReply{.body = "Invalid details", .contentType = "text/plain"});
  start({});
  EXPECT_EQ(failureText(provider->addAccount(plain.baseUrl(), "user", "pass", std::nullopt)),
            "Usuario ou senha incorretos.");

  // A server error says nothing about the password, so the text asks to check the details and the
  // connection.
  server.setFault("login", FakeFault{.status = 500});
  EXPECT_EQ(failureText(provider->addAccount(server.baseUrl(), "user", "pass", std::nullopt)),
            "Erro ao conectar. Verifique os dados informados e sua conexão.");

  server.setFault("login", FakeFault{.headDelay = 3s});
  Task<AccountChange> slow = provider->addAccount(server.baseUrl(), "user", "pass", std::nullopt);
  // The limit runs on the fake clock while the server's delay is real. The timer must be armed
  // before the clock moves, or advancing by 10 s would pass before there is anything to fire.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() > 0; }));
  clock.advance(10s);
  EXPECT_EQ(failureText(std::move(slow)), "Falha na conexao. Verifique se o servidor esta online.");
  EXPECT_TRUE(provider->accounts().empty());

  // A login that is refused ("auth" 0, no expiry) is a wrong password: nothing is added or sent.
  server.clearFaults();
  EXPECT_EQ(failureText(provider->addAccount(server.baseUrl(), "user", "typo", std::nullopt)),
            "Usuario ou senha incorretos.");
  EXPECT_TRUE(provider->accounts().empty());
  EXPECT_TRUE(storedAccounts().empty());

  // An account whose server says it has expired is still added, flagged.
  server.addAccount(FakeAccount{"old", "pw", "Expired"});
  wait(provider->addAccount(server.baseUrl(), "old", "pw", std::nullopt));
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_TRUE(provider->accounts()[0].isExpired());
}

TEST_F(AccountOperationsTest, HttpIsTriedOnlyForAPlainServerBehindAnHttpsAddress) {
  FakeXtreamServer server(serverOptions());
  // The port speaks plain HTTP, so the TLS handshake ends in a protocol mismatch, the one failure
  // that allows a second attempt over http.
  const std::string https = "https://127.0.0.1:" + std::to_string(server.port());
  start({});
  AccountChange added = wait(provider->addAccount(https, "user", "pass", std::nullopt));
  EXPECT_TRUE(added.savedOverHttp);
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].url(), server.baseUrl());
  // The same for a playlist link.
  const std::string playlist = "/get.php?username=user&password=pass&type=m3u_plus";
  // A link carries its own credentials, so the user and password arguments are empty. Only its
  // scheme changes; path and query are stored as given.
  AccountChange link = wait(provider->addAccount(https + playlist, "", "", std::string("Lista")));
  EXPECT_TRUE(link.savedOverHttp);
  ASSERT_EQ(provider->accounts().size(), 2u);
  EXPECT_EQ(provider->accounts()[1].url(), server.baseUrl() + playlist);
  EXPECT_TRUE(provider->accounts()[1].isLinkAccount());

  // A certificate nobody trusts is no reason to send the password in the clear.
  narvo::test::TempHome certs;
  // certs holds the certificate files and therefore has to be declared before the server that uses
  // them.
  LoopbackServer tls(narvo::test::makeTestCertificates(certs.dataHome()));
  tls.on("GET", "/player_api.php", ScriptedReply{.body = "{\"user_info\":{\"auth\":1}}"});
  std::exception_ptr certificate;
  try {
    wait(provider->validateAccount(tls.baseUrl(), "user", "pass"));
  } catch (...) {
    // Kept as an exception_ptr so that shouldRetryWithHttp() sees the original type and not a copy
    // cut down to its base class.
    certificate = std::current_exception();
  }
  ASSERT_TRUE(certificate);
  EXPECT_FALSE(shouldRetryWithHttp(certificate));
  EXPECT_THROW(wait(provider->addAccount(tls.baseUrl(), "user", "pass", std::string("tls"))), std::exception);
  // Still the two from before: an add that fails its check leaves the list alone.
  EXPECT_EQ(provider->accounts().size(), 2u);

  // Time-outs, refusals and resets never lead to the second test either.
  for (auto kind : {core::HttpErrorKind::connectionTimeout, core::HttpErrorKind::connectionError,
                    core::HttpErrorKind::badCertificate})
    EXPECT_FALSE(shouldRetryWithHttp(core::HttpError(kind, "SSL routines::wrong version number")));
  // The kind decides, not the text. The three kinds above carry a message about a wrong version
  // number and are refused; this one says only "x" and is accepted.
  EXPECT_TRUE(shouldRetryWithHttp(core::HttpError(core::HttpErrorKind::protocolMismatch, "x")));
}

TEST_F(AccountOperationsTest, AvatarIndexesFillTheFirstGap) {
  std::vector<XtreamAccount> accounts;
  // Indexes 0, 1 and 3 are taken, so the answer is 2. Using the number of accounts, 3, would give
  // two accounts the same avatar.
  for (int i : {0, 1, 3}) {
    XtreamAccountFields f = account(std::to_string(i), "http://h", "u", "p").fields();
    f.avatarIndex = i;
    accounts.emplace_back(std::move(f));
  }
  start(accounts);
  EXPECT_EQ(provider->nextFreeAvatarIndex(), 2);
}

// ---- switching and status -----------------------------------------------------------------

TEST_F(AccountOperationsTest, ABannedAccountIsFlaggedAndTheActiveOneStays) {
  FakeXtreamServer::Options o = serverOptions();
  o.accounts.push_back(FakeAccount{"banned", "b", "Banned"});
  FakeXtreamServer server(o);
  start({account("a", server.baseUrl(), "user", "pass"), account("x", server.baseUrl(), "banned", "b")});
  wait(provider->switchAccount("a"));
  EXPECT_EQ(provider->activeAccountId(), "a");
  // The server's status word itself is the error text. The check runs before the switch takes
  // effect, so "a" stays active.
  EXPECT_EQ(failureText(provider->switchAccount("x")), "Banned");
  EXPECT_EQ(provider->activeAccountId(), "a");
  // Although the switch failed, what the check learned is kept, both in memory and in the secure
  // store.
  EXPECT_EQ(provider->accounts()[1].status(), "Banned");
  EXPECT_TRUE(provider->accounts()[1].isExpired());
  EXPECT_TRUE(storedAccounts()[1].isExpired());
  // The mark has to be cleared on failure as well, or every later switch would be refused as
  // already running.
  EXPECT_FALSE(ProviderAccess::switchInProgress(*provider));
}

// A saved profile whose password the panel now refuses ("auth" 0, nothing else): stored as the
// check found it, told as the add form tells a wrong password.
TEST_F(AccountOperationsTest, ASwitchThePanelRefusesSaysThePasswordIsWrong) {
  FakeXtreamServer server(serverOptions());
  auto changed = account("w", server.baseUrl(), "user", "old").fields();
  // A date far in the future, so that isExpired() below can only come from the refusal and not
  // from the date.
  changed.expirationDate = "2099-01-01T00:00:00.000";
  start({account("a", server.baseUrl(), "user", "pass"), XtreamAccount(changed)});
  wait(provider->switchAccount("a"));
  EXPECT_EQ(failureText(provider->switchAccount("w")), "Usuario ou senha incorretos.");
  EXPECT_EQ(provider->activeAccountId(), "a");
  // The refusal is stored under this status, while the message shown is the one for a wrong
  // password.
  EXPECT_EQ(provider->accounts()[1].status(), "Auth Failed");
  EXPECT_TRUE(provider->accounts()[1].isExpired());
  EXPECT_EQ(provider->accounts()[1].expirationDate(), "2099-01-01T00:00:00.000") << "the date stays";
}

TEST_F(AccountOperationsTest, OnlyOneSwitchRunsAtATime) {
  FakeXtreamServer server(serverOptions());
  // The third argument limits the delay to logins of "u2", which keeps the first switch open long
  // enough to start another.
  server.setFault("login", FakeFault{.headDelay = 300ms}, "u2");
  start({account("a", server.baseUrl(), "user", "pass"), account("b", server.baseUrl(), "u2", "p2")});
  Task<AccountChange> first = provider->switchAccount("b");
  // True before anything is awaited: the mark is set as the call is made, so a second call in the
  // same turn already sees it.
  EXPECT_TRUE(ProviderAccess::switchInProgress(*provider));
  // The second switch is refused, not queued, and the first goes on undisturbed.
  EXPECT_EQ(failureText(provider->switchAccount("a")), "Outra troca de conta já está em andamento");
  wait(std::move(first));
  EXPECT_EQ(provider->activeAccountId(), "b");
  EXPECT_FALSE(ProviderAccess::switchInProgress(*provider));
}

TEST_F(AccountOperationsTest, StatusRefreshFlagsOnlyOnAClearRefusal) {
  FakeXtreamServer server(serverOptions());
  start({account("a", server.baseUrl(), "user", "pass")});
  provider->setActiveAccount("a");
  for (int status : {500, 502, 503}) {
    // Errors of the 5xx kind can be a passing outage. The call returns whether the account counts
    // as expired, and here it must stay false.
    server.setFault("login", FakeFault{.status = status});
    EXPECT_FALSE(wait(provider->refreshActiveAccountStatus())) << status;
    EXPECT_FALSE(provider->activeAccount()->isExpired()) << status;
  }
  // A 403 is an answer about the account itself, so it sets the flag.
  server.setFault("login", FakeFault{.status = 403});
  EXPECT_TRUE(wait(provider->refreshActiveAccountStatus()));
  EXPECT_TRUE(provider->activeAccount()->isExpired());
  // A good answer clears the flag and keeps the stored address.
  server.clearFaults();
  EXPECT_FALSE(wait(provider->refreshActiveAccountStatus()));
  EXPECT_FALSE(provider->activeAccount()->isExpired());
  EXPECT_EQ(provider->activeAccount()->url(), server.baseUrl());
}

// ---- merge --------------------------------------------------------------------------------

XtreamAccount rec(std::string id, std::string user, int createdDay = 1, std::string pass = "p",
                  std::string url = "https://srv.example") {
  // createdDay counts days from the fake clock's start, so a higher number is a newer record. Two
  // records with the same user and the default address share one identity key, even under
  // different ids.
  XtreamAccountFields f = account(std::move(id), std::move(url), std::move(user), std::move(pass)).fields();
  f.createdAt = core::FakeClock::defaultWallStart() + std::chrono::hours(24 * createdDay);
  return XtreamAccount(std::move(f));
}

std::vector<std::string> idsOf(const std::vector<XtreamAccount>& accounts) {
  std::vector<std::string> ids;
  for (const auto& a : accounts) ids.push_back(a.id());
  return ids;
}

// The merge is a plain function of its input, so no provider or server is needed. Cases one and
// two differ in one thing: a local "l" that the cloud lacks is pushed if it was never synced, and
// dropped if it was, because then another device must have deleted it.
TEST(CloudMerge, TableOfCases) {
  const struct Case {
    const char* name;
    // Filled in this order: cloud accounts, local accounts, active id, tombstones, pending edits,
    // ids already synced.
    CloudMergeInput input;
    // Expected ids in the order of the result, so the cloud's accounts come before local-only
    // ones.
    std::vector<std::string> ids;
    // In turn: local accounts to upload, local ones deleted in the cloud, ids removed here that
    // the cloud still lists, and pending edits whose values the cloud already has.
    IdSet pushOnly, dropped, tombstonedInCloud, confirmed;
    // True in both cases with a pending edit, even the one that turns out to be confirmed.
    bool pushAll;
  } cases[] = {
      {"cloud only and local only", {{rec("c", "cu")}, {rec("l", "lu")}, "l", {}, {}, {}}, {"c", "l"}, {"l"}, {}, {}, {}, false},
      {"synced local missing from cloud was deleted there",
       {{rec("c", "cu")}, {rec("l", "lu")}, "l", {}, {}, {"l"}}, {"c"}, {}, {"l"}, {}, {}, false},
      {"tombstone is not taken back", {{rec("c", "cu")}, {}, std::nullopt, {"c"}, {}, {}}, {}, {}, {}, {"c"}, {}, false},
      {"pending edit beats a newer cloud copy",
       {{rec("a", "new", 9, "p2")}, {rec("a", "old", 1)}, "a", {}, {"a"}, {}}, {"a"}, {}, {}, {}, {}, true},
      {"pending edit the cloud already holds is confirmed",
       {{rec("a", "u", 1)}, {rec("a", "u", 1)}, "a", {}, {"a"}, {}}, {"a"}, {}, {}, {}, {"a"}, true},
      {"same key under another id collapses; the active one wins",
       {{rec("c", "u")}, {rec("l", "u")}, "l", {}, {}, {}}, {"l"}, {}, {}, {}, {}, false},
      {"same key, a local record wins over a cloud-only one",
       {{rec("c", "u")}, {rec("l", "u")}, std::nullopt, {}, {}, {}}, {"l"}, {}, {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    CloudMergeOutcome out = mergeCloudAccounts(c.input);
    EXPECT_EQ(idsOf(out.accounts), c.ids) << c.name;
    EXPECT_EQ(out.pushOnly, c.pushOnly) << c.name;
    EXPECT_EQ(out.dropped, c.dropped) << c.name;
    EXPECT_EQ(out.tombstonedInCloud, c.tombstonedInCloud) << c.name;
    EXPECT_EQ(out.confirmedEdits, c.confirmed) << c.name;
    EXPECT_EQ(out.pushAll, c.pushAll) << c.name;
    // Whenever accounts remain one must be active. In the second case the active "l" is dropped
    // and another has to take its place; in the last case none was active to begin with.
    if (!out.accounts.empty()) {
      EXPECT_TRUE(out.activeId) << c.name;
    }
  }
  // The pending edit's local values are what stays.
  CloudMergeOutcome edited = mergeCloudAccounts({{rec("a", "new", 9, "p2")}, {rec("a", "old", 1)}, "a", {}, {"a"}, {}});
  // The cloud record was created on day 9 and the local one on day 1, so going by the newer record
  // would have lost the edit.
  EXPECT_EQ(edited.accounts[0].username(), "old");
}

TEST(CloudMerge, RecordsKeepTheStoredAddressAndTheLaterExpiry) {
  // The cloud side has no user or password, so those can only come from the local record; the
  // avatar index is set only here.
  XtreamAccountFields cf = rec("a", "", 1, "", "https://cloud.example:8443").fields();
  cf.expirationDate = "2030-01-01";
  cf.avatarIndex = 4;
  XtreamAccountFields lf = rec("a", "lu", 2, "lp", "http://local.example").fields();
  lf.expirationDate = "2031-01-01";
  lf.profileName = "Sala";
  XtreamAccount merged = mergeAccountRecords(XtreamAccount(cf), XtreamAccount(lf));
  EXPECT_EQ(merged.url(), "https://cloud.example:8443");
  EXPECT_EQ(merged.username(), "lu");
  EXPECT_EQ(merged.password(), "lp");
  EXPECT_EQ(merged.profileName(), "Sala");
  EXPECT_EQ(merged.avatarIndex(), 4);
  EXPECT_EQ(merged.expirationDate(), "2031-01-01");
  // The cloud record's day 1 stays and not the local day 2, so merging does not make an account
  // look newer.
  EXPECT_EQ(merged.createdAt(), XtreamAccount(cf).createdAt());
  // A text that is no date loses to a real one on either side, so the order of the arguments does
  // not matter.
  EXPECT_EQ(laterExpiration(std::string("nonsense"), std::string("2030-01-01")), "2030-01-01");
  EXPECT_EQ(laterExpiration(std::string("2030-01-01"), std::string("nonsense")), "2030-01-01");
  // The scheme, the outer spaces, the final slash and the case of letters do not count. A blank
  // profile name falls back to the user, hence "user" twice.
  EXPECT_EQ(accountIdentityKey(AccountKeyFields{"", " HTTPS://Srv.Example/ ", " User ", std::string("  ")}),
            "srv.example|user|user");
}

// ---- pushes, pulls and the sync setting ---------------------------------------------------

TEST_F(AccountOperationsTest, PushCreatesWhatTheCloudLacksAndMarksOnlyAcceptedIds) {
  signIn();
  start({rec("a", "ua"), rec("b", "ub")});
  // Uploading b as well would leave the cloud with the same source under two ids.
  backend.put(rec("other-id", "ub"));  // b's source under another id
  wait(provider->push());
  EXPECT_TRUE(backend.has("a"));
  EXPECT_FALSE(backend.has("b"));
  // One record held back keeps the whole push from being marked, so even "a", which did arrive, is
  // not listed yet.
  EXPECT_TRUE(prefSet(kSyncedIdsKey).empty());  // the push held b back, so it was not accepted

  // Limited to "a", the push has nothing to hold back, so this id can now be marked as synced.
  wait(provider->push(IdSet{"a"}));
  EXPECT_EQ(prefSet(kSyncedIdsKey), IdSet{"a"});
}

TEST_F(AccountOperationsTest, NothingIsUploadedWhileSyncingIsOff) {
  signIn();
  start({rec("a", "ua")});
  // With the route open, an edit sent by mistake would succeed and be counted below instead of
  // failing unnoticed.
  backend.allow("a");
  prefs_->setBool(kSyncAccountsKey, false);
  wait(provider->push());
  wait(provider->updateAccountAppearance("a", 5, 0xFF112233));
  wait(provider->updateAccount("a", "", "https://srv.example", "ua", "changed"));  // completes: saved here
  // Uploads run in the background, so counting requests right away could miss one that was about
  // to start.
  settle();
  EXPECT_EQ(backend.count("POST"), 0u);
  EXPECT_EQ(backend.count("PATCH"), 0u);
  // The edit is remembered as not yet in the cloud, which protects it from an older cloud copy in
  // a later merge.
  EXPECT_EQ(prefSet(kPendingEditsKey), IdSet{"a"});
  EXPECT_EQ(storedAccounts()[0].password(), "changed");

  // A removal still deletes the cloud copy.
  backend.put(rec("a", "ua"));
  wait(provider->removeAccount("a"));
  settle();
  EXPECT_FALSE(backend.has("a"));
  // A tombstone is needed only until the cloud copy is gone; the successful deletion clears it.
  EXPECT_TRUE(prefSet(kTombstonesKey).empty());
}

TEST_F(AccountOperationsTest, MergeTakesTheCloudListAndAnAddDuringItSurvives) {
  FakeXtreamServer server(serverOptions());
  signIn();
  start({rec("never-pushed", "np")});
  backend.put(rec("from-cloud", "fc"));
  // The migration no longer marks local accounts as synced, so nothing local is dropped.
  Task<void> merge = provider->runCloudSync();
  EXPECT_TRUE(provider->isSyncingAccounts());
  Task<AccountChange> add = provider->addAccount(server.baseUrl(), "user", "pass", std::nullopt);
  wait(std::move(merge));
  wait(std::move(add));
  settle();
  std::vector<std::string> ids = idsOf(provider->accounts());
  // The cloud's account, the local one and the new one. A merge that wrote back the list it had
  // read at its start would lose the third.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_NE(std::find(ids.begin(), ids.end(), "from-cloud"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "never-pushed"), ids.end());
  // Memory and store must agree after both writers are done, whichever of them saved last.
  EXPECT_EQ(storedAccounts(), provider->accounts());
  EXPECT_TRUE(provider->accountsSynced());
  EXPECT_FALSE(provider->isSyncingAccounts());
  EXPECT_TRUE(backend.has("never-pushed"));  // pushed as local-only
  EXPECT_TRUE(prefSet(kSyncedIdsKey).count("from-cloud"));
}

// ---- edits --------------------------------------------------------------------------------

TEST_F(AccountOperationsTest, EditConfirmationOutcomes) {
  signIn();
  start({rec("a", "ua")});
  backend.put(rec("a", "ua"));
  backend.allow("a");

  // The reply lists the new values, which is the proof needed to clear the pending mark and count
  // the id as synced.
  wait(provider->updateAccount("a", "Sala", "https://srv.example/", "ua", "p2"));
  EXPECT_TRUE(prefSet(kPendingEditsKey).empty());
  EXPECT_TRUE(prefSet(kSyncedIdsKey).count("a"));
  EXPECT_EQ(provider->accounts()[0].profileName(), "Sala");

  backend.ignoreEdits = true;
  // A successful status is not enough: the reply still has the old user, so the call fails while
  // the local save stands and the edit remains pending.
  EXPECT_EQ(failureText(provider->updateAccount("a", "", "https://srv.example", "ub", "p2")),
            "Salvo neste aparelho, mas o servidor nao confirmou: servidor respondeu sem o valor novo (1 conta(s))");
  EXPECT_EQ(prefSet(kPendingEditsKey), IdSet{"a"});
  EXPECT_EQ(storedAccounts()[0].username(), "ub");

  // Replaces the earlier handler. The delay is 1.5 s of real time, long enough for the fake clock
  // to pass the 15 s limit first.
  backendServer.onHandler("PATCH", "/user/xtream-accounts/a", [](const RecordedRequest&) {
    return ScriptedReply{.body = "{\"accounts\":[]}", .delay = 1500ms};
  });
  Task<void> slow = provider->updateAccount("a", "", "https://srv.example", "uc", "p2");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return clock.pendingTimers() > 0; }));
  clock.advance(15s);
  EXPECT_EQ(failureText(std::move(slow)),
            "Salvo neste aparelho, mas o servidor nao confirmou: servidor demorou mais de 15s");
  // Lets the late reply arrive now, so that it cannot mix with the next step.
  settle();

  wait(storage_->remove(core::kJwtTokenKey, core::sharedSecureOptions()));
  // Without a token there is no server to confirm the edit, so saving it here is success, and it
  // stays pending for later.
  wait(provider->updateAccount("a", "", "https://srv.example", "ud", "p2"));  // signed out: completes
  EXPECT_EQ(prefSet(kPendingEditsKey), IdSet{"a"});
  // An unknown id is an error and does not create an account.
  EXPECT_THROW(wait(provider->updateAccount("nope", "", "h", "u", "p")), core::Exception);
}

// ---- removal and erasing ------------------------------------------------------------------

TEST_F(AccountOperationsTest, RemovalCleansUpInOrder) {
  signIn();
  start({rec("a", "ua"), rec("b", "ub"), rec("c", "uc")});
  backend.put(rec("a", "ua"));
  backend.allow("a");
  provider->setActiveAccount("a");
  // The same keys are written for "b" as a control: removal must match the id at the end and not
  // everything with the prefix.
  for (const char* prefix : {"favorites_", "watched_", "favorite_channels_", "recently_watched_"}) {
    prefs_->setString(std::string(prefix) + "a", "x");
    prefs_->setString(std::string(prefix) + "b", "x");
  }
  wait(cache.save("movies_a", std::make_shared<const core::CatalogueRows>()));
  std::vector<std::string> order;
  // Both hooks write to one list, which shows their order. A call without an id would appear as
  // "*".
  provider->hooks().forgetUserSets = [&](std::optional<std::string> id) { order.push_back("sets:" + id.value_or("*")); };
  provider->hooks().accountDataDeleter = [&](std::string id) {
    order.push_back("rows:" + id);
    return Task<void>::fromValue();
  };
  int n = countNotifications();

  AccountChange removed = wait(provider->removeAccount("a"));
  EXPECT_TRUE(removed.saved);
  // The active account was removed, so the first one left takes over.
  EXPECT_EQ(provider->activeAccountId(), "b");
  EXPECT_EQ(idsOf(storedAccounts()), (std::vector<std::string>{"b", "c"}));
  for (const char* prefix : {"favorites_", "watched_", "favorite_channels_", "recently_watched_"}) {
    EXPECT_FALSE(prefs_->containsKey(std::string(prefix) + "a")) << prefix;
    EXPECT_TRUE(prefs_->containsKey(std::string(prefix) + "b")) << prefix;
  }
  // The removal returns before its background work is done, so the order, the backend and the
  // cache can be checked only after this.
  settle();
  // The sets in memory go before the rows are deleted.
  EXPECT_EQ(order, (std::vector<std::string>{"sets:a", "rows:a"}));
  EXPECT_GE(notifications(n), 1);
  EXPECT_FALSE(backend.has("a"));
  EXPECT_TRUE(prefSet(kTombstonesKey).empty());  // the cloud deletion succeeded
  EXPECT_FALSE(wait(cache.load("movies_a")));

  // The backend has no DELETE route for "b" or "c", yet both removals complete: they do not depend
  // on the cloud's answer.
  wait(provider->removeAccount("b"));
  wait(provider->removeAccount("c"));
  // After the last removal there is no active account, rather than one that points at a removed
  // id.
  EXPECT_FALSE(provider->activeAccount());
}

TEST_F(AccountOperationsTest, ClearAllErasesAccountsKeysAndPendingLoads) {
  FakeXtreamServer server(serverOptions(3000));
  // Small pieces with pauses keep the film list arriving while everything is erased.
  server.setFault("get_vod_streams", FakeFault{.chunkSize = 4096, .chunkDelay = 5ms});
  startOnServer(server);
  // These two settings belong to the device and not to an account, so they have to outlive the
  // erasing; their values are set here to be looked for afterwards.
  prefs_->setBool(kSyncAccountsKey, false);
  prefs_->setBool(kSyncedMigrationKey, true);
  for (const char* key : {"favorites_a", "watched_b", "recently_watched_c", "xtream.account_tombstones", "xtream_active_account"})
    prefs_->setString(key, "x");
  Task<RowsResult> loading = provider->loadMovies();
  Task<RowsResult> live = provider->loadLiveChannels();
  // Erasing before the request has reached the server would not test a load that is under way.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsFor(server, "get_vod_streams") == 1; }));

  wait(provider->clearAll());
  EXPECT_TRUE(provider->accounts().empty());
  EXPECT_FALSE(provider->activeAccount());
  // The key itself is gone, which is different from a stored empty list.
  EXPECT_FALSE(wait(storage_->read(kAccountsKey, {})));
  for (const char* key : {"favorites_a", "watched_b", "recently_watched_c", "xtream.account_tombstones", "xtream_active_account"})
    EXPECT_FALSE(prefs_->containsKey(key)) << key;
  EXPECT_TRUE(prefs_->containsKey(kSyncAccountsKey));
  EXPECT_TRUE(prefs_->containsKey(kSyncedMigrationKey));
  // What was still arriving goes nowhere.
  wait(std::move(loading));
  settle();
  EXPECT_EQ(provider->inFlightCount(), 0u);
  // Rows that arrive late must not be put back in memory under an account that no longer exists.
  EXPECT_FALSE(provider->hasMemoryKey("movies_a"));
  EXPECT_FALSE(provider->hasMemoryKey("live_a"));
}

}  // namespace
}  // namespace narvo::catalogue
