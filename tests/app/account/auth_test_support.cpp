/*
 * Builds a complete account session for each test from real storage, preferences and API client,
 * with a scripted server at one end and a fake clock for its timers. SetUp creates the parts in
 * the order they depend on each other, makeProvider joins a provider to the client and to the
 * fixture's counters, and TearDown takes them apart the other way round. Time moves through drive,
 * which turns the main loop and advances the fake clock only while no transfer is open. The
 * sign-in helpers bring the session into a known pending state, and the request helpers look up
 * what the server received.
 */
#include "tests/app/account/auth_test_support.hpp"

#include "app/core/secure/keyring_secure_storage.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::account::test {

using namespace std::chrono_literals;

void AuthTest::SetUp() {
  AsyncTest::SetUp();
  // The log capture is shared by the whole process, so messages of an earlier test would satisfy
  // this one's checks.
  LogCapture::instance().clear();
  std::filesystem::create_directories(home.dataHome() / "narvo");
  storage_ = std::make_unique<core::LinuxSecureStorage>(std::make_unique<core::KeyringSecureStorage>(),
                                                        core::Cofre(home.dataHome() / "narvo" / "cofre.dat"));
  prefs_ = wait(core::AppPreferences::open(home.configHome() / "narvo" / "preferences.json"));
  // The callback below holds its own copy of the pointer, so the preferences it hands out do not
  // depend on the member.
  auto prefs = prefs_;
  versao_ = std::make_unique<core::VersaoExigida>(core::VersaoExigida::Dependencies{
      [prefs] { return core::Task<core::AppPreferences*>::fromValue(prefs.get()); }, [] { return std::int64_t{77}; },
      [] { return std::optional<std::string>("narvo-canal-linux"); }});
  api_ = std::make_unique<core::ApiClient>(core::ApiClient::Dependencies{
      .baseUrl = server.baseUrl(),
      .transport = &transport,
      .storage = [this]() -> core::SecureStorage& { return *storage_; },
      .stableDeviceId = [] { return core::Task<std::optional<std::string>>::fromValue(std::string("device-1")); },
      .channelTag = [] { return std::optional<std::string>("narvo-canal-linux"); },
      .requiredVersion = versao_.get(),
      .clock = &clock,
      .jitterSeed = 7,
  });
  // Comes last because the provider takes the client's address and registers callbacks on it.
  auth_ = makeProvider();
}

// The caller owns the provider, but the client's callbacks keep a plain pointer to it. A later
// call redirects both callbacks to the newer provider, so only that one hears of expired sessions
// and blocked accounts.
std::unique_ptr<AuthProvider> AuthTest::makeProvider() {
  AuthProvider::Dependencies deps;
  deps.api = api_.get();
  deps.storage = [this]() -> core::SecureStorage& { return *storage_; };
  deps.clock = &clock;
  deps.analytics.login = [this](const std::string& m) { analytics.events.push_back("login " + m); };
  deps.analytics.loginFailure = [this](const std::string& m, const std::optional<std::string>& reason) {
    analytics.events.push_back("failure " + m + " " + reason.value_or("desconhecido"));
  };
  deps.analytics.signUp = [this] { analytics.events.push_back("signup email"); };
  deps.forgetLastAccount = [this] {
    ++forgotLastAccount;
    return core::Task<void>::fromValue();
  };
  auto provider = std::make_unique<AuthProvider>(std::move(deps));
  AuthProvider* p = provider.get();
  // The client does not wait for this sign-out, so a test has to watch signedOut to know that it
  // is done.
  api_->setOnSessionExpired([p] { core::detach(p->logout(true), "test onSessionExpired"); });
  api_->setOnAccountBlocked([p](core::BlockedAccountInfo info) { p->handleAccountBlocked(std::move(info)); });
  p->onSignedIn = [this] { ++signedIn; };
  p->onSignedOut = [this](bool expired) { signedOut.push_back(expired); };
  p->onLocalDataOwnerChanged = [this] {
    ++wipes;
    return core::Task<void>::fromValue();
  };
  return provider;
}

// Gives up silently after 20 s of real time, so callers check their condition again afterwards.
void AuthTest::drive(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    narvo::test::runMainLoopFor(1ms);
    // While a transfer is open the clock stands still, or a slow real reply would run into a fake
    // time limit. Otherwise it moves in 10 ms steps: a pause of 500 ms takes 50 turns.
    if (!done() && transport.activeTransfers() == 0 && clock.pendingTimers() > 0) clock.advance(10ms);
  }
  // Runs callbacks that were put off to a later turn, such as onSignedIn.
  runPosted();
}

// The fetch is scripted with the same user as the login, so the pending flag survives a later
// fetchMe. A failed ASSERT leaves only this helper, not the calling test.
void AuthTest::signInWithEmailPending() {
  const std::string token = core::test::makeJwt(R"({"id":"u1","exp":1893456000})");
  const std::string user = R"({"id":"u1","email":"ana@example.org","email_confirmacao_pendente":true})";
  server.on("POST", "/auth/login",
            narvo::test::ScriptedReply{.body = R"({"token":")" + token + R"(","refreshToken":"r1","user":)" + user + "}"});
  server.on("GET", "/auth/me", narvo::test::ScriptedReply{.body = user});
  ASSERT_TRUE(finish(auth_->login("ana@example.org", "Secret-pw1")));
  ASSERT_TRUE(auth_->isEmailConfirmationPending());
}

// login gives false when the password alone does not sign in. The challenge token is then kept for
// the next step.
void AuthTest::pendTwoFactorChallenge() {
  server.on("POST", "/auth/login", narvo::test::ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-1"})"});
  ASSERT_FALSE(finish(auth_->login("ana@example.org", "Secret-pw1")));
  ASSERT_TRUE(auth_->twoFactorToken());
}

// The same false result as a two-factor challenge, told apart by which token the provider holds.
void AuthTest::pendNewPasswordRequest() {
  server.on("POST", "/auth/login",
            narvo::test::ScriptedReply{.body = R"({"senha_redefinida":true,"token_da_senha_nova":"np-1"})"});
  ASSERT_FALSE(finish(auth_->login("ana@example.org", "Secret-pw1")));
  ASSERT_TRUE(auth_->newPasswordToken());
}

// Compares the path exactly and ignores the method.
std::size_t AuthTest::requestsTo(const std::string& path) {
  std::size_t n = 0;
  for (const auto& r : server.requests())
    if (r.path == path) ++n;
  return n;
}

// Searches a copy of the request list from its end. An empty body gives null JSON, and so does a
// missing request, but that one also fails the test.
nlohmann::json AuthTest::lastBody(const std::string& path) {
  for (auto requests = server.requests(); !requests.empty(); requests.pop_back()) {
    if (requests.back().path == path) {
      return requests.back().body.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }
  }
  ADD_FAILURE() << "no request to " << path;
  return {};
}

void AuthTest::TearDown() {
  // Open transfers get up to 5 s of real time, and the short loop run after them delivers what
  // they left, while the objects they report to still exist.
  narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, 5s);
  narvo::test::runMainLoopFor(20ms);
  // The provider uses the client and the client uses the storage, so each goes before what it
  // depends on.
  auth_.reset();
  api_.reset();
  storage_.reset();
  l10n::setCurrentLocalizations(nullptr);
  AsyncTest::TearDown();
}

// Both ids equal the value that stableDeviceId returns in SetUp, so the two have to change
// together.
nlohmann::json expectedDeviceInfo() {
  return {{"device_id", "device-1"}, {"stable_device_id", "device-1"}, {"device_type", "mobile"}, {"brand", "Linux"},
          {"model", "PC"}};
}

}  // namespace narvo::account::test
