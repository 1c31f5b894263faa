/*
 * Builds the wired client that the API tests use and takes it down in a workable order. Setup
 * opens the preferences first because each client's version object reads them, and teardown drains
 * running transfers before the fixture goes away. The client's callbacks write straight into
 * fixture members, so a client must not outlive its fixture.
 */
#include "tests/app/core/api/api_test_support.hpp"

namespace narvo::core::test {

namespace {
// Gathers bytes into val and emits a character whenever six bits are ready, without padding. For
// "M" (77), bits goes from -6 to 2 and 77 >> 2 = 19 gives "T"; the two bits left over, filled with
// zeros, give 16, "Q".
std::string base64Url(const std::string& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  int val = 0, bits = -6;
  for (unsigned char c : in) {
    val = (val << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(a[(val >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) out.push_back(a[((val << 8) >> (bits + 8)) & 0x3F]);
  return out;
}
}  // namespace

// The payload is encoded as it stands, so tests can pass text that is not valid JSON. The
// signature part is fixed and not computed.
std::string makeJwt(const std::string& payloadJson) {
  return base64Url("{\"alg\":\"HS256\",\"typ\":\"JWT\"}") + "." + base64Url(payloadJson) + ".c2ln";
}

void ApiTest::SetUp() {
  AsyncTest::SetUp();
  prefs = wait(AppPreferences::open(dir.path() / "preferences.json"));
  client_ = makeClient();
}

void ApiTest::TearDown() {
  // Requests still running hold the client; let them end first.
  narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, std::chrono::seconds(5));
  narvo::test::runMainLoopFor(std::chrono::milliseconds(20));
  AsyncTest::TearDown();
}

std::unique_ptr<ApiClient> ApiTest::makeClient(std::int64_t build, std::optional<std::string> tag,
                                               std::optional<std::string> deviceId) {
  auto p = prefs;
  // The client gets a plain pointer, so the object is kept here. Holding it through unique_ptr
  // keeps its address stable when later clients make the vector grow.
  versoes_.push_back(std::make_unique<VersaoExigida>(VersaoExigida::Dependencies{
      [p] { return Task<AppPreferences*>::fromValue(p.get()); }, [build] { return build; }, [tag] { return tag; }}));
  VersaoExigida* v = versoes_.back().get();
  auto client = std::make_unique<ApiClient>(ApiClient::Dependencies{
      .baseUrl = server.baseUrl(),
      .transport = &transport,
      .storage = [this]() -> SecureStorage& { return storage; },
      .stableDeviceId = [deviceId] { return Task<std::optional<std::string>>::fromValue(deviceId); },
      .channelTag = [tag] { return tag; },
      .requiredVersion = v,
      .clock = &clock,
      .wait =
          [this](Duration d) {
            // Records the wait and finishes at once, so retries run without sleeping.
            waits.push_back(d);
            return Task<void>::fromValue();
          },
      .jitterSeed = 7,
  });
  client->setOnSessionExpired([this] { ++sessionExpired; });
  client->setOnAccountBlocked([this](BlockedAccountInfo b) { blocked.push_back(std::move(b)); });
  return client;
}

}  // namespace narvo::core::test
