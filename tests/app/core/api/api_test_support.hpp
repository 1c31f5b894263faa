#pragma once
// A client wired to a scripted backend on 127.0.0.1: an in-memory secure store, a fake clock
// for cooldowns and cache ages, recorded retry waits and a real VersaoExigida on its own file.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/api/api_client.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core::test {

class MemorySecureStorage : public SecureStorage {
 public:
  Task<std::optional<std::string>> read(std::string key, SecureOptions) override {
    auto it = values.find(key);
    return Task<std::optional<std::string>>::fromValue(it == values.end() ? std::nullopt
                                                                          : std::optional<std::string>(it->second));
  }
  Task<void> write(std::string key, std::string value, SecureOptions) override {
    values[key] = std::move(value);
    return Task<void>::fromValue();
  }
  Task<void> remove(std::string key, SecureOptions) override {
    values.erase(key);
    return Task<void>::fromValue();
  }
  Task<SecureEntries> readAll(SecureOptions) override { return Task<SecureEntries>::fromValue(values); }
  std::optional<std::string> get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::map<std::string, std::string> values;
};

// "header.payload.signature" with the given payload JSON.
std::string makeJwt(const std::string& payloadJson);

class ApiTest : public AsyncTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new client; build and tag as the running program would report them.
  std::unique_ptr<ApiClient> makeClient(std::int64_t build = 77,
                                        std::optional<std::string> tag = std::string("narvo-canal-linux"),
                                        std::optional<std::string> deviceId = std::string("device-1"));
  ApiClient& client() { return *client_; }
  VersaoExigida& versao() { return *versoes_.back(); }
  void signIn(const std::string& token = "old-token", const std::string& refresh = "refresh-1") {
    storage.values[kJwtTokenKey] = token;
    storage.values[kRefreshTokenKey] = refresh;
  }

  narvo::test::LoopbackServer server;
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
  MemorySecureStorage storage;
  FakeClock clock;
  std::vector<Duration> waits;
  narvo::test::TempDir dir;
  std::shared_ptr<AppPreferences> prefs;
  int sessionExpired = 0;
  std::vector<BlockedAccountInfo> blocked;

 private:
  std::vector<std::unique_ptr<VersaoExigida>> versoes_;
  std::unique_ptr<ApiClient> client_;
};

}  // namespace narvo::core::test
