#include "tests/app/account/auth_test_support.hpp"

#include "tests/support/main_loop.hpp"

namespace narvo::account::test {

using namespace std::chrono_literals;

void AuthTest::SetUp() {
  AsyncTest::SetUp();
  LogCapture::instance().clear();
  std::filesystem::create_directories(home.dataHome() / "narvo");
  storage_ = std::make_unique<core::LinuxSecureStorage>(std::make_unique<core::KeyringSecureStorage>(),
                                                        core::Cofre(home.dataHome() / "narvo" / "cofre.dat"));
  prefs_ = wait(core::AppPreferences::open(home.configHome() / "narvo" / "preferences.json"));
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
      .versao = versao_.get(),
      .clock = &clock,
      .jitterSeed = 7,
  });
  auth_ = makeProvider();
}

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

void AuthTest::drive(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    narvo::test::runMainLoopFor(1ms);
    if (!done() && transport.activeTransfers() == 0 && clock.pendingTimers() > 0) clock.advance(10ms);
  }
  runPosted();
}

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
  narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, 5s);
  narvo::test::runMainLoopFor(20ms);
  auth_.reset();
  api_.reset();
  storage_.reset();
  l10n::setCurrentLocalizations(nullptr);
  AsyncTest::TearDown();
}

nlohmann::json expectedDeviceInfo() {
  return {{"device_id", "device-1"}, {"stable_device_id", "device-1"}, {"device_type", "mobile"}, {"brand", "Linux"},
          {"model", "PC"}};
}

}  // namespace narvo::account::test
