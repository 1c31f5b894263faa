/*
 * Builds an XtreamProvider for a test and gives the helpers its results are read with. SetUp opens
 * the secure storage and the preferences; a test then calls start or startOnServer, which stores
 * the accounts, settles the device profile and creates the provider. The provider is null until
 * then, so the helpers that use it come after that call. Provider, cache and capacity service
 * share one FakeClock, so a single advance moves time for the three of them. TearDown lets
 * background work drain before the provider goes.
 */
#pragma once
// The provider tests' fixture: XtreamProvider over its real parts (the fake Xtream-style server
// on 127.0.0.1, the persistent cache in a temporary folder, the secure store on a vault file,
// the preferences on a file) and a FakeClock for every wait and time limit.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "tests/app/catalogue/account_store_support.hpp"
#include "tests/app/core/cache/persistent_cache_service_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"

namespace narvo::catalogue::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Task;
using narvo::test::FakeAccount;
using narvo::test::FakeFault;
using narvo::test::FakeXtreamServer;

// The default 120 films stay under the 1000 rows a long list hands over first, so a default list
// arrives whole. The four logins are the ones startOnServer uses.
inline FakeXtreamServer::Options serverOptions(std::size_t vodRows = 120, std::size_t seriesRows = 30) {
  FakeXtreamServer::Options o;
  o.vodRows = vodRows;
  o.seriesRows = seriesRows;
  o.accounts = {FakeAccount{"user", "pass"}, FakeAccount{"u2", "p2"}, FakeAccount{"u3", "p3"}, FakeAccount{"u4", "p4"}};
  return o;
}

class XtreamProviderTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    LogCapture::instance().clear();
    fs::create_directories(vaultFile_.parent_path());
    storage_ = std::make_unique<core::LinuxSecureStorage>(std::make_unique<core::KeyringSecureStorage>(),
                                                          core::Cofre(vaultFile_));
    prefs_ = wait(core::AppPreferences::open(home_.configHome() / "narvo" / "preferences.json"));
  }
  void TearDown() override {
    // Background saves and chunk deliveries finish before the parts they use go.
    narvo::test::runMainLoopUntil([] { return false; }, 150ms);
    // The cache outlives every write it was handed: a save still on the workers (a late list's,
    // on a loaded machine) would resume into it.
    EXPECT_TRUE(narvo::test::runMainLoopUntil(
        [this] { return !core::test::PersistentCacheServiceTestAccess::hasPendingWrites(cache); }, 10s));
    provider.reset();
    AsyncTest::TearDown();
  }

  // Accounts are written before the provider is created, so it has them as soon as start returns.
  // A second call in one test must follow a reset of the provider: the old one holds a plain
  // pointer to the capacity service replaced here.
  void start(std::vector<XtreamAccount> accounts, core::DeviceCapacityProfile profile = core::DeviceCapacityProfile::midRange) {
    wait(storage_->write(kAccountsKey, encode(accounts), {}));
    prefs_->remove("device.capacity_profile_v2");  // decided again with this run's profile
    capacity_ = std::make_unique<core::DeviceCapacityService>(core::DeviceCapacityOptions{
        .openPreferences = [this] { return Task<core::AppPreferences*>::fromValue(prefs_.get()); },
        .clock = &clock,
        .detect = [profile] { return Task<core::DeviceCapacityProfile>::fromValue(profile); }});
    wait(capacity_->initialize());
    XtreamProviderOptions o;
    o.clock = &clock;
    o.transport = &transport;
    o.persistentCache = &cache;
    o.capacity = capacity_.get();
    o.secureStorage = [this]() -> core::SecureStorage& { return *storage_; };
    o.supportFolder = home_.dataHome();
    // Runs after the defaults are set, so an override can replace them as well as add to them.
    configure(o);
    provider = wait(XtreamProvider::create(std::move(o), [this] { return Task<core::AppPreferences*>::fromValue(prefs_.get()); }));
  }
  // start leaves no account active, so "a" is chosen here. The ids also end the cache keys, as in
  // movies_a.
  void startOnServer(FakeXtreamServer& server, core::DeviceCapacityProfile profile = core::DeviceCapacityProfile::midRange) {
    start({account("a", server.baseUrl(), "user", "pass"), account("b", server.baseUrl(), "u2", "p2"),
           account("c", server.baseUrl(), "u3", "p3"), account("d", server.baseUrl(), "u4", "p4")},
          profile);
    provider->setActiveAccount("a");
  }

  // More options of a test's own (a backend client).
  virtual void configure(XtreamProviderOptions&) {}

  static std::size_t requestsFor(const FakeXtreamServer& server, const std::string& action) {
    std::size_t n = 0;
    for (const auto& r : server.requests())
      if (r.path == "/player_api.php" && r.param("action") == action) ++n;
    return n;
  }
  // Returns an index for notifications(), not a count. Changes made before this call are not
  // counted. The listener shares ownership of its counter, so growth of the vector does not
  // disturb it.
  int countNotifications() {
    auto counter = std::make_shared<int>(0);
    provider->addListener([counter] { ++*counter; });
    counters_.push_back(counter);
    return static_cast<int>(counters_.size()) - 1;
  }
  int notifications(int which) const { return *counters_[which]; }
  // The id may come as a number or as text; both end as a string.
  static std::string firstSeriesId(const FakeXtreamServer& server) {
    RowsPtr rows = decodeCatalogPayload(server.actionBody("get_series"), "catálogo").rows;
    core::FieldValue id = (*rows)[0].get("series_id");
    return id.asInt() ? std::to_string(*id.asInt()) : std::string(id.asText().value_or(""));
  }
  static std::size_t sizeOf(const RowsResult& r) { return r.valueOrThrow() ? r.valueOrThrow()->size() : 0; }

  // Declared first because the vault path and the cache folder below are initialised from it.
  narvo::test::TempHome home_;
  fs::path vaultFile_ = home_.dataHome() / "narvo" / "cofre.dat";
  std::unique_ptr<core::LinuxSecureStorage> storage_;
  std::shared_ptr<core::AppPreferences> prefs_;
  std::unique_ptr<core::DeviceCapacityService> capacity_;
  core::FakeClock clock;
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  core::PersistentCacheService cache{core::PersistentCacheOptions{.folder = home_.dataHome() / "content_cache", .clock = &clock}};
  std::vector<std::shared_ptr<int>> counters_;
  // Declared last, so it is destroyed before the clock, transport and cache whose addresses it was
  // given.
  std::shared_ptr<XtreamProvider> provider;
};

}  // namespace narvo::catalogue::test
