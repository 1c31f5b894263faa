// The stored account list in a real, unlocked gnome-keyring of an isolated session, reached
// through the secure-storage plug-in: the legacy copy moves in and later saves confirm.
#include <gtest/gtest.h>

#include "app/catalogue/account_store.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "tests/app/catalogue/account_store_support.hpp"
#include "tests/app/core/secure/linux_secure_storage_test_access.hpp"
#include "tests/app/core/secure/secure_session.hpp"

namespace narvo::catalogue {
namespace {

namespace fs = std::filesystem;
using test::account;
using test::encode;
using StorageAccess = narvo::core::test::LinuxSecureStorageTestAccess;

// Takes an account list from the old preferences entry into the keyring, then saves a longer list.
// The fixture empties the keyring first and keeps preferences and vault in a temporary home. The
// results are read through keyring_, a separate handle that does not pass through the storage
// under test.
class AccountStoreKeyringTest : public core::test::PluginWindowTest {
 protected:
  void SetUp() override {
    PluginWindowTest::SetUp();
    for (const auto& [key, value] : wait(keyring_.readAll({}))) wait(keyring_.remove(key, {}));
  }

  core::KeyringSecureStorage keyring_;
  narvo::test::TempHome home_;
  fs::path vaultFile_ = home_.dataHome() / "narvo" / "cofre.dat";
  fs::path prefsFile_ = home_.configHome() / "narvo" / "preferences.json";
};

TEST_F(AccountStoreKeyringTest, TheLegacyCopyMovesIntoTheKeyringAndSavesConfirm) {
  const std::vector<XtreamAccount> accounts = {account("1", "http://tv.example.org", "ana", "pw-of-ana"),
                                               account("2", "http://lists.example.org/tv.m3u", "", "")};
  {
    // The inner scope writes the old entry and drops its handle, so the store below works on
    // preferences read back from disk.
    auto prefs = wait(core::AppPreferences::open(prefsFile_));
    prefs->setString(kLegacyAccountsKey, encode(accounts));
    wait(prefs->flush());
  }
  core::LinuxSecureStorage storage(std::make_unique<core::KeyringSecureStorage>(), core::Cofre(vaultFile_));
  auto prefs = wait(core::AppPreferences::open(prefsFile_));
  // Declared before the store, whose callback reads it by reference at each save.
  std::vector<XtreamAccount> current;
  AccountStore store([&current] { return current; }, *prefs,
                     [&storage]() -> core::SecureStorage& { return storage; });

  const LoadedAccounts loaded = wait(store.loadAccounts());
  EXPECT_EQ(loaded.accounts, accounts);
  EXPECT_EQ(StorageAccess::usesKeyring(storage), true);
  EXPECT_EQ(wait(keyring_.read(kAccountsKey, {})), encode(accounts));
  // Opening the file afresh shows that the removal reached the disk, not just the copy in memory.
  EXPECT_FALSE(wait(core::AppPreferences::open(prefsFile_))->containsKey(kLegacyAccountsKey));

  current = loaded.accounts;
  current.push_back(account("3", "https://other.example:8443", "caio", "pw3", 5));
  EXPECT_TRUE(wait(store.saveAccounts()));
  EXPECT_EQ(wait(keyring_.read(kAccountsKey, {})), encode(current));
  // No vault file may appear, since the keyring took every write.
  EXPECT_FALSE(fs::exists(vaultFile_));
}

}  // namespace
}  // namespace narvo::catalogue
