#pragma once
// What the account tests share: an AuthProvider over a real ApiClient that talks to a scripted
// backend on 127.0.0.1, the real secure store on its vault in a temporary home, a fake clock for
// every timer and limit, the recorded analytics events and the log records of the run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/account/auth_provider.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "tests/app/catalogue/account_store_support.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::account::test {

using narvo::catalogue::test::LogCapture;

// "<kind> <method> <reason>" of every analytics call.
struct RecordedAnalytics {
  std::vector<std::string> events;
};

class AuthTest : public core::test::AsyncTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A provider as the bootstrap wires it: ApiClient's expired and blocked reports reach it.
  std::unique_ptr<AuthProvider> makeProvider();
  AuthProvider& auth() { return *auth_; }
  core::ApiClient& api() { return *api_; }
  core::SecureStorage& secure() { return *storage_; }

  std::optional<std::string> stored(const std::string& key) { return wait(storage_->read(key, {})); }
  void store(const std::string& key, const std::string& value) { wait(storage_->write(key, value, {})); }

  // Runs the task to its end, moving the fake clock on only while nothing is on the wire, so
  // real transfers never meet a fake deadline.
  template <class T>
  T finish(core::Task<T> task) {
    auto out = watch(std::move(task));
    drive([&] { return out->done; });
    if (!out->done) throw std::runtime_error("the operation did not end");
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
  }
  void drive(const std::function<bool()>& done);

  // Scripted states the account dialogs start from: signed in with the e-mail still to confirm
  // ("/auth/me" keeps answering so), a pending two-factor challenge ("c-1"), a pending
  // new-password request ("np-1").
  void signInWithEmailPending();
  void pendTwoFactorChallenge();
  void pendNewPasswordRequest();
  std::size_t requestsTo(const std::string& path);

  // The JSON body of the last request to path.
  nlohmann::json lastBody(const std::string& path);
  // Every log record's text, to check that no secret is in it.
  std::string logText() { return LogCapture::instance().allText(); }

  narvo::test::TempHome home;
  narvo::test::LoopbackServer server;
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  core::FakeClock clock;
  RecordedAnalytics analytics;
  int signedIn = 0;
  std::vector<bool> signedOut;
  int wipes = 0;
  int forgotLastAccount = 0;

 private:
  std::shared_ptr<core::AppPreferences> prefs_;
  std::unique_ptr<core::VersaoExigida> versao_;
  std::unique_ptr<core::LinuxSecureStorage> storage_;
  std::unique_ptr<core::ApiClient> api_;
  std::unique_ptr<AuthProvider> auth_;
};

// The device record every sign-in request carries in these tests.
nlohmann::json expectedDeviceInfo();

}  // namespace narvo::account::test
