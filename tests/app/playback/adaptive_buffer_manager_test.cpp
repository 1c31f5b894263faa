// AdaptiveBufferManager on a fake clock over a real preferences file and a scripted backend:
// server keys, the escalation thresholds and window, the debounced write, the stored profiles'
// expiry and tolerant reading, and that nothing of one playback leaks into the next.
#include "app/playback/adaptive_buffer_manager.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/fake_clock.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"
#include "tests/support/temp_home.hpp"

// The buffer manager's chosen server, profiles and pending save as the tests read them: test
// support, outside the product class.
namespace narvo::playback::test {

struct AdaptiveBufferManagerTestAccess {
  static const std::optional<std::string>& currentServer(const AdaptiveBufferManager& m) { return m.currentServer_; }
  static BufferProfile currentProfile(const AdaptiveBufferManager& m) { return m.currentProfile_; }
  static const std::map<std::string, ServerBufferState>& profiles(const AdaptiveBufferManager& m) {
    return m.profiles_;
  }
  static bool savePending(const AdaptiveBufferManager& m) { return m.saveTimer_.isActive(); }
};

}  // namespace narvo::playback::test

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;
using BufferAccess = test::AdaptiveBufferManagerTestAccess;

constexpr const char* kServer = "http://tv.example:8080/movie/u/p/1.mp4";

class AdaptiveBufferManagerTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    prefs = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
  }
  void TearDown() override {
    manager.reset();
    AsyncTest::TearDown();
  }

  AdaptiveBufferManager& make() {
    AdaptiveBufferOptions options;
    options.clock = &clock;
    options.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
    options.player = [b = backend] { return std::static_pointer_cast<PlayerPlatform>(b); };
    manager = std::make_unique<AdaptiveBufferManager>(std::move(options));
    return *manager;
  }

  // Runs the stall's coroutine to its end.
  void stall() { wait(manager->reportStall()); }
  std::vector<EncodableValue> pushes() const { return backend->argumentsOf("setPlayerOption"); }
  std::optional<nlohmann::json> stored() const {
    auto text = prefs->getString(kAdaptiveBufferPreference);
    if (!text) return std::nullopt;
    return nlohmann::json::parse(*text);
  }
  std::int64_t millis(core::WallTime t) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  }

  narvo::test::TempDir dir;
  core::FakeClock clock;
  std::shared_ptr<core::AppPreferences> prefs;
  std::shared_ptr<test::ScriptedPlayerPlatform> backend = std::make_shared<test::ScriptedPlayerPlatform>();
  std::unique_ptr<AdaptiveBufferManager> manager;
};

TEST(AdaptiveBufferServerKey, HostAndNonDefaultPort) {
  struct Case {
    const char* url;
    const char* key;
  } cases[] = {
      {"http://TV.Example/live/1.ts", "tv.example"},
      {"http://tv.example:80/live/1.ts", "tv.example"},
      {"http://tv.example:8080/live/1.ts", "tv.example:8080"},
      {"https://tv.example:443/a", "tv.example"},
      {"https://tv.example:80/a", "tv.example:80"},
      {"http://[::1]:8000/a", "::1:8000"},
      {"file:///home/u/filme.mkv", "file:///home/u/filme.mkv"},  // no host: the whole address
      {"http://bad host/x/y", "http:/" "/bad host"},                // does not parse: three pieces
  };
  for (const Case& c : cases) EXPECT_EQ(AdaptiveBufferManager::serverKey(c.url), c.key) << c.url;
}

TEST(AdaptiveBufferProfiles, ConfigMapsAndNames) {
  EXPECT_EQ(toConfigMap(BufferProfile::normal),
            (EncodableMap{{"minMs", 20000}, {"maxMs", 50000}, {"playbackMs", 2000}, {"rebufferMs", 6000}}));
  EXPECT_EQ(toConfigMap(BufferProfile::fast).at("playbackMs"), EncodableValue(800));
  EXPECT_EQ(toConfigMap(BufferProfile::conservative).at("maxMs"), EncodableValue(60000));
  EXPECT_EQ(toString(BufferProfile::conservative), "BufferProfile.conservative");
}

TEST_F(AdaptiveBufferManagerTest, StallsEscalateWithinTenMinutesAndTheWriteIsDebounced) {
  auto& m = make();
  wait(m.loadAdaptiveProfiles());
  m.selectForUrl(kServer);
  EXPECT_EQ(m.currentBufferConfig(), toConfigMap(BufferProfile::fast));
  wait(m.beginSession(kServer));
  ASSERT_EQ(pushes().size(), 1u);
  EXPECT_EQ(pushes()[0], EncodableValue(EncodableMap{{"name", "bufferConfig"}, {"value", toConfigMap(BufferProfile::fast)}}));

  stall();  // one stall: still fast, nothing written
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::fast);
  EXPECT_FALSE(BufferAccess::savePending(m));
  clock.advance(3min);
  stall();  // the second within ten minutes: normal, pushed, written 5 s later
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::normal);
  EXPECT_EQ(m.currentBufferConfig(), toConfigMap(BufferProfile::normal));
  ASSERT_EQ(pushes().size(), 2u);
  EXPECT_EQ(pushes()[1].find("value")->asMap(), toConfigMap(BufferProfile::normal));
  EXPECT_FALSE(stored());
  clock.advance(4s);
  stall();  // the third: still normal, no push, the pending write stays where it was
  EXPECT_EQ(pushes().size(), 2u);
  clock.advance(1s);
  runPosted();
  ASSERT_TRUE(stored());
  EXPECT_EQ((*stored())["tv.example:8080"]["profile"], "normal");
  EXPECT_EQ((*stored())["tv.example:8080"]["lastUpdated"], millis(clock.wallNow() - 5s));

  stall();  // the fourth within ten minutes: conservative
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::conservative);
  EXPECT_EQ(pushes().size(), 3u);
  clock.advance(5s);
  runPosted();
  EXPECT_EQ((*stored())["tv.example:8080"]["profile"], "conservative");
}

TEST_F(AdaptiveBufferManagerTest, StallsElevenMinutesApartNeverLeaveFast) {
  auto& m = make();
  wait(m.beginSession(kServer));
  for (int i = 0; i < 4; ++i) {
    stall();
    clock.advance(11min);
  }
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::fast);
  EXPECT_EQ(pushes().size(), 1u);
  EXPECT_TRUE(BufferAccess::profiles(m).empty());
}

TEST_F(AdaptiveBufferManagerTest, AStoredProfileStartsTheNextPlaybackAndNeverMovesBack) {
  const auto recent = millis(clock.wallNow() - 13 * 24h);
  prefs->setString(kAdaptiveBufferPreference,
                   nlohmann::json{{"tv.example:8080", {{"profile", "normal"}, {"lastUpdated", recent}}}}.dump());
  auto& m = make();
  wait(m.loadAdaptiveProfiles());
  EXPECT_EQ(m.profileFor(kServer), BufferProfile::normal);
  m.selectForUrl(kServer);
  EXPECT_EQ(m.currentBufferConfig(), toConfigMap(BufferProfile::normal));
  wait(m.beginSession(kServer));
  stall();
  stall();
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::normal);
  EXPECT_EQ(pushes().size(), 1u) << "no move back, no push";
  EXPECT_FALSE(BufferAccess::savePending(m));
  stall();
  stall();
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::conservative);
}

TEST_F(AdaptiveBufferManagerTest, StoredEntriesExpireAfterFourteenDaysAndBadTextsLoadWhatCameFirst) {
  struct Case {
    std::string text;
    std::map<std::string, BufferProfile> expected;
  };
  const auto now = clock.wallNow();
  const auto d13 = millis(now - 13 * 24h), d14 = millis(now - 14 * 24h);
  const std::vector<Case> cases = {
      {nlohmann::json{{"a", {{"profile", "normal"}, {"lastUpdated", d13}}},
                      {"b", {{"profile", "conservative"}, {"lastUpdated", d14}}}}
           .dump(),
       {{"a", BufferProfile::normal}}},
      {R"({"a":{"profile":"huge","lastUpdated":)" + std::to_string(d13) + "}}", {{"a", BufferProfile::fast}}},
      {"not json", {}},
      {"[1,2]", {}},
      // Read in order: the member before the bad date stays, the one after it is never read.
      {R"({"a":{"profile":"normal","lastUpdated":)" + std::to_string(d13) +
           R"(},"b":{"profile":"normal","lastUpdated":"x"},"c":{"profile":"normal","lastUpdated":)" +
           std::to_string(d13) + "}}",
       {{"a", BufferProfile::normal}}},
      {R"({"a":3,"b":{"profile":"normal","lastUpdated":1e300}})", {}},
  };
  for (const Case& c : cases) {
    prefs->setString(kAdaptiveBufferPreference, c.text);
    auto& m = make();
    wait(m.loadAdaptiveProfiles());
    EXPECT_TRUE(m.loaded()) << c.text;
    std::map<std::string, BufferProfile> got;
    for (const auto& [key, state] : BufferAccess::profiles(m)) got[key] = state.profile;
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST_F(AdaptiveBufferManagerTest, NothingOfOnePlaybackLeaksIntoTheNext) {
  auto& m = make();
  wait(m.beginSession(kServer));
  stall();
  stall();
  ASSERT_EQ(BufferAccess::currentProfile(m), BufferProfile::normal);
  m.endSession();
  EXPECT_EQ(BufferAccess::currentServer(m), std::nullopt);
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::fast);

  // A local file next: its stalls are ignored (no server) and start from nothing.
  m.selectForUrl("file:///home/u/filme.mkv");
  EXPECT_EQ(m.currentBufferConfig(), toConfigMap(BufferProfile::fast));
  const std::size_t before = pushes().size();
  for (int i = 0; i < 4; ++i) stall();
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::fast);
  EXPECT_EQ(m.currentBufferConfig(), toConfigMap(BufferProfile::fast));
  EXPECT_EQ(pushes().size(), before);
  EXPECT_EQ(BufferAccess::profiles(m).size(), 1u) << "only the stream's server is stored";

  // Another server starts at fast even though the last one ended at normal.
  wait(m.beginSession("http://other.example/movie/1.mp4"));
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::fast);
  stall();
  EXPECT_EQ(BufferAccess::currentProfile(m), BufferProfile::fast);
}

TEST_F(AdaptiveBufferManagerTest, APushThatFailsIsIgnored) {
  backend->failNext("setPlayerOption", std::make_exception_ptr(std::runtime_error("no player")));
  auto& m = make();
  EXPECT_NO_THROW(wait(m.beginSession(kServer)));
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace narvo::playback
