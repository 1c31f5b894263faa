// LinuxSecureStorage over a real, unlocked gnome-keyring reached through the plug-in.
#include <gtest/gtest.h>

#include "app/core/channels/platform_channel.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "tests/app/core/secure/linux_secure_storage_test_access.hpp"
#include "tests/app/core/secure/secure_session.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using StorageAccess = narvo::core::test::LinuxSecureStorageTestAccess;

// The cases share one real keyring but get their own vault folder. The member keyring_ looks into
// the keyring directly, past the storage under test, to show where an entry really went.
class KeyringStorageTest : public test::PluginWindowTest {
 protected:
  void SetUp() override {
    // The base set-up registers the plug-in on the view, so it has to run before the first keyring
    // call below.
    PluginWindowTest::SetUp();
    // Every case starts from an empty store in the session's one keyring.
    for (const auto& [key, value] : wait(keyring_.readAll({}))) wait(keyring_.remove(key, {}));
  }
  std::unique_ptr<LinuxSecureStorage> storage() {
    // Cases that need a vault write the file before the first operation, since that operation runs
    // the self-test and the move.
    return std::make_unique<LinuxSecureStorage>(std::make_unique<KeyringSecureStorage>(), Cofre(vaultFile_));
  }

  KeyringSecureStorage keyring_;
  narvo::test::TempDir dir_;
  // Declared after dir_ because its initializer uses the folder's path, and members are built in
  // declaration order.
  fs::path vaultFile_ = dir_.path() / "cofre.dat";
};

TEST_F(KeyringStorageTest, AWorkingKeyringIsChosenAndServesEveryOperation) {
  auto s = storage();
  wait(s->write("token", "abc", {}));
  EXPECT_EQ(StorageAccess::usesKeyring(*s), true);
  wait(s->write("user", "{\"nome\":\"Zé\"}", {{"accessibility", "first_unlock"}}));
  EXPECT_EQ(wait(s->read("token", {})), "abc");
  // The comparison is with the full content, so a self-test entry left behind would fail it as
  // surely as a missing entry.
  EXPECT_EQ(wait(keyring_.readAll({})), (SecureEntries{{"token", "abc"}, {"user", "{\"nome\":\"Zé\"}"}}))
      << "the entries are not in the keyring, or the test entry stayed";
  wait(s->remove("token", {}));
  EXPECT_EQ(wait(s->readAll({})), (SecureEntries{{"user", "{\"nome\":\"Zé\"}"}}));
  EXPECT_FALSE(fs::exists(vaultFile_));
  // A refusal of the keyring reaches the caller as it is: no vault behind it.
  EXPECT_THROW(wait(s->write(std::string("a\0b", 3), "v", {})), PlatformException);
  EXPECT_FALSE(fs::exists(vaultFile_));
}

TEST_F(KeyringStorageTest, TheVaultMovesIntoTheKeyringBeforeTheFirstOperationAnswers) {
  const SecureEntries vault{{"a", "1"}, {"b", "2"}, {"servidores", "[{\"url\":\"https://tv.example.org\"}]"}};
  Cofre(vaultFile_).write(vault);
  auto s = storage();
  EXPECT_EQ(wait(s->read("b", {})), "2");
  EXPECT_FALSE(fs::exists(vaultFile_));
  // The whole vault has moved, not just the entry asked for.
  EXPECT_EQ(wait(keyring_.readAll({})), vault);
}

TEST_F(KeyringStorageTest, AnEntryTheKeyringRefusesEndsTheMoveAndKeepsTheVault) {
  // The plug-in refuses keys with a NUL; entries move in key order, so "a" goes first.
  const SecureEntries vault{{"a", "1"}, {std::string("b\0c", 3), "x"}, {"d", "4"}};
  Cofre(vaultFile_).write(vault);
  auto s = storage();
  // The self-test still answers true: a move that stops halfway does not undo the choice of the
  // keyring.
  EXPECT_TRUE(wait(s->selfTest()));
  // "a" was copied before the refusal and "d" was never tried. The vault file still holds all
  // three entries, so nothing is lost.
  EXPECT_EQ(wait(keyring_.readAll({})), (SecureEntries{{"a", "1"}}));
  EXPECT_EQ(Cofre(vaultFile_).read(), vault);
  EXPECT_EQ(wait(s->read("d", {})), std::nullopt) << "the keyring serves, not the vault";
}

TEST_F(KeyringStorageTest, InstallRegistersItOverThePlugInsImplementation) {
  narvo::test::TempHome home;
  EXPECT_EQ(dynamic_cast<LinuxSecureStorage*>(&secureStorage()), nullptr);
  wait(installSecureStorage());
  auto* installed = dynamic_cast<LinuxSecureStorage*>(&secureStorage());
  ASSERT_NE(installed, nullptr);
  // Installing leaves the choice open; it is made by startSecureStorageSelfTest or by the first
  // operation.
  EXPECT_EQ(StorageAccess::usesKeyring(*installed), std::nullopt) << "installing started the self-test";
  startSecureStorageSelfTest();
  // The start call gives nothing to wait on, so the main loop runs until the choice appears.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return StorageAccess::usesKeyring(*installed).has_value(); }));
  EXPECT_EQ(StorageAccess::usesKeyring(*installed), true);

  wait(secureStorage().write("token", "abc", sharedSecureOptions()));
  EXPECT_EQ(wait(keyring_.read("token", {})), "abc");
  EXPECT_FALSE(fs::exists(applicationSupportDirectory() / "cofre.dat"));

  wait(installSecureStorage());
  // The same address means that the choice already made, and any reference callers hold, survive a
  // second install.
  EXPECT_EQ(&secureStorage(), installed) << "a second install replaced the store";
}

}  // namespace
}  // namespace narvo::core
