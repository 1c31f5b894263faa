// A Secret Service that owns its bus name but never answers: the self-test gives up after its
// limit and the vault serves.
#include <gtest/gtest.h>

#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "tests/app/core/secure/linux_secure_storage_test_access.hpp"
#include "tests/app/core/secure/secure_session.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using StorageAccess = narvo::core::test::LinuxSecureStorageTestAccess;

// Both services are built once for the whole suite. The service connects to the address of the
// bus, so the bus is created first and deleted last.
class HangingKeyringStorageTest : public test::PluginWindowTest {
 protected:
  static void SetUpTestSuite() {
    bus_ = new test::PrivateSessionBus();
    service_ = new test::HangingSecretService(bus_->address());
  }
  static void TearDownTestSuite() {
    delete service_;
    delete bus_;
  }
  static test::PrivateSessionBus* bus_;
  static test::HangingSecretService* service_;
  narvo::test::TempDir dir_;
};
test::PrivateSessionBus* HangingKeyringStorageTest::bus_ = nullptr;
test::HangingSecretService* HangingKeyringStorageTest::service_ = nullptr;

TEST_F(HangingKeyringStorageTest, TheKeyringReallyHangs) {
  KeyringSecureStorage keyring;
  // This guards the other cases: if the read came back, even with an error, their waits would
  // prove nothing about the limit.
  auto out = watch(keyring.read("k", {}));
  narvo::test::runMainLoopFor(1500ms);
  EXPECT_FALSE(out->done) << test::errorText(*out);
}

TEST_F(HangingKeyringStorageTest, AShortLimitEndsTheWaitAndTheVaultServes) {
  // The limit applies to each step of the self-test. The first step already hangs here, so the
  // write is held for one limit of 300 ms and not for three.
  LinuxSecureStorage s(std::make_unique<KeyringSecureStorage>(), Cofre(dir_.path() / "cofre.dat"), 300ms);
  const auto started = SteadyClock::now();
  wait(s.write("token", "abc", {}));
  const auto took = SteadyClock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(StorageAccess::usesKeyring(s), false);
  EXPECT_EQ(Cofre(dir_.path() / "cofre.dat").read(), (SecureEntries{{"token", "abc"}}));
}

TEST_F(HangingKeyringStorageTest, TheInstalledStoreGivesUpAfterFourSecondsCountedFromTheBackgroundStart) {
  // The temporary home must be in place before the install, so that the vault lands in it.
  narvo::test::TempHome home;
  wait(installSecureStorage());
  const auto started = SteadyClock::now();
  startSecureStorageSelfTest();
  // The start-up goes on meanwhile; the first real operation comes later.
  narvo::test::runMainLoopFor(2s);
  const auto asked = SteadyClock::now();
  wait(secureStorage().write("token", "abc", sharedSecureOptions()));
  const auto answered = SteadyClock::now();
  EXPECT_GE(answered - started, 4s);
  EXPECT_LT(answered - started, 5500ms);
  // The write is asked about 2 s into the 4 s limit, so about 2 s of waiting are left. A self-test
  // begun only by the write would take the full 4 s and break the 3 s bound.
  EXPECT_LT(answered - asked, 3s) << "the operation paid for the whole self-test";
  EXPECT_EQ(Cofre(applicationSupportDirectory() / "cofre.dat").read(), (SecureEntries{{"token", "abc"}}));
}

}  // namespace
}  // namespace narvo::core
