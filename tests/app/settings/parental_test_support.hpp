#pragma once
// What the parental-control tests share: reference hashes from the openssl command, and a real
// secure store (the vault in a temporary folder, or the given keyring) with real preferences.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::settings::test {

// PBKDF2-HMAC-SHA256 of pin under the base64url salt as base64url text, by the openssl
// command alone.
inline std::string opensslPinHash(const std::string& pin, const std::string& salt, int iterations = kParentalPinIterations) {
  std::string script =
      "hex=$(printf %s \"$2\" | tr -- '-_' '+/' | openssl base64 -d -A | od -An -v -tx1 | tr -d ' \\n'); "
      "openssl kdf -binary -keylen 32 -kdfopt digest:SHA256 -kdfopt \"pass:$1\" -kdfopt \"hexsalt:$hex\" "
      "-kdfopt \"iter:$3\" PBKDF2 | openssl base64 -A | tr -- '+/' '-_'";
  return narvo::test::commandOutput({"/bin/sh", "-c", script, "sh", pin, salt, std::to_string(iterations)});
}

// SHA-256 of pin followed by the legacy salt, lower-case hex, by the openssl command.
inline std::string opensslLegacyDigest(const std::string& pin) {
  std::string out = narvo::test::commandOutput(
      {"/bin/sh", "-c", "printf %s \"$1\" | openssl dgst -sha256 -r | cut -c1-64", "sh", pin + "wombat_tinkers_mist_1986"});
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Base: AsyncTest, or a fixture derived from it (the keyring tests' plug-in window).
template <class Base>
class ParentalFixture : public Base {
 protected:
  using Base::wait;
  void SetUp() override {
    Base::SetUp();
    prefs_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
  }
  void TearDown() override {
    providers_.clear();
    store_.reset();
    Base::TearDown();
  }

  // The vault's back end: the keyring channel with no plug-in behind it fails its self-test.
  virtual std::unique_ptr<core::SecureStorage> keyring() { return std::make_unique<core::KeyringSecureStorage>(); }
  core::Cofre cofre() const {
    return core::Cofre(dir_.path() / "cofre.dat", {}, [] { return std::optional<std::string>("0123456789abcdef0123456789abcdef"); });
  }
  core::SecureStorage& store() {
    if (!store_) store_ = std::make_unique<core::LinuxSecureStorage>(keyring(), cofre());
    return *store_;
  }
  // A fresh store object over the same back end, as after a restart.
  void restartStore() { store_.reset(); }
  // A provider as the start-up makes it, over the shared preferences and store.
  std::shared_ptr<ParentalControlProvider> start(int iterations = 2000) {
    ParentalControlDependencies deps;
    auto prefs = prefs_;
    deps.openPreferences = [prefs]() { return core::Task<core::AppPreferences*>::fromValue(prefs.get()); };
    deps.storage = [this]() -> core::SecureStorage& { return store(); };
    deps.clock = &clock_;
    deps.iterations = iterations;
    providers_.push_back(wait(ParentalControlProvider::create(std::move(deps))));
    return providers_.back();
  }
  std::optional<std::string> secret(const std::string& key) { return wait(store().read(key, {})); }
  // The preferences as a new process would read them from disk.
  std::shared_ptr<core::AppPreferences> reopenedPreferences() {
    wait(prefs_->flush());
    return wait(core::AppPreferences::open(prefs_->file()));
  }

  narvo::test::TempDir dir_;
  core::FakeClock clock_;
  std::shared_ptr<core::AppPreferences> prefs_;
  std::unique_ptr<core::SecureStorage> store_;
  std::vector<std::shared_ptr<ParentalControlProvider>> providers_;
};

using ParentalTest = ParentalFixture<core::test::AsyncTest>;

}  // namespace narvo::settings::test
