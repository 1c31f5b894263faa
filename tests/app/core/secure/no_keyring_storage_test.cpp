// A desktop session without any Secret Service: the plug-in fails fast and the vault serves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "tests/app/core/secure/linux_secure_storage_test_access.hpp"
#include "tests/app/core/secure/secure_session.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using StorageAccess = narvo::core::test::LinuxSecureStorageTestAccess;

// The suite's bus has no secret service on it and cannot start one, so the plug-in's calls fail
// instead of waiting.
class NoKeyringStorageTest : public test::PluginWindowTest {
 protected:
  static void SetUpTestSuite() { bus_ = new test::PrivateSessionBus(); }
  static void TearDownTestSuite() { delete bus_; }
  static test::PrivateSessionBus* bus_;
};
test::PrivateSessionBus* NoKeyringStorageTest::bus_ = nullptr;

TEST_F(NoKeyringStorageTest, TheVaultServesAtOnceAndIsOwnerOnly) {
  narvo::test::TempHome home;
  wait(installSecureStorage());
  const auto started = std::chrono::steady_clock::now();
  // Nothing has started the self-test yet, so this first write runs it. The 2 s bound lies below
  // the 4 s limit of one step, which shows that the failure came as an answer and not as a
  // timeout.
  wait(secureStorage().write("token", "abc", sharedSecureOptions()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "waited for a missing keyring";
  wait(secureStorage().write("user", "alice", sharedSecureOptions()));

  const fs::path file = applicationSupportDirectory() / "cofre.dat";
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits too, so the mode must be exactly read and write for
  // the owner.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Cofre(file).read(), (SecureEntries{{"token", "abc"}, {"user", "alice"}}));
  EXPECT_EQ(wait(secureStorage().read("token", sharedSecureOptions())), "abc");

  wait(secureStorage().remove("token", sharedSecureOptions()));
  wait(secureStorage().remove("user", sharedSecureOptions()));
  // The file goes away with its last entry.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(StorageAccess::usesKeyring(dynamic_cast<LinuxSecureStorage&>(secureStorage())), false);
}

}  // namespace
}  // namespace narvo::core
