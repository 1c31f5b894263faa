// The parental PIN in a real, unlocked gnome-keyring of an isolated session, reached through the
// secure-storage plug-in.
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "tests/app/core/secure/linux_secure_storage_test_access.hpp"
#include "tests/app/core/secure/secure_session.hpp"
#include "tests/app/settings/parental_test_support.hpp"

namespace narvo::settings::test {
namespace {
using StorageAccess = narvo::core::test::LinuxSecureStorageTestAccess;

// Runs the shared parental fixture over the plug-in window, so the same provider set-up reaches a
// working keyring instead of falling back to the vault.
class ParentalKeyringTest : public ParentalFixture<core::test::PluginWindowTest> {
 protected:
  void SetUp() override {
    ParentalFixture::SetUp();
    // The keyring outlives a single test, unlike the temporary folder, so entries left by an
    // earlier one are removed before a provider can load them.
    for (const auto& [key, value] : wait(keyring_.readAll({}))) wait(keyring_.remove(key, {}));
  }
  std::unique_ptr<core::SecureStorage> keyring() override { return std::make_unique<core::KeyringSecureStorage>(); }

  // A second handle on the same keyring, used to read entries directly and not through the store
  // under test.
  core::KeyringSecureStorage keyring_;
};

TEST_F(ParentalKeyringTest, ALegacyPinMovesIntoTheKeyringAsAVersion2Hash) {
  prefs_->setString(kPrefLegacyPinHash, opensslLegacyDigest("8080"));
  auto p = start();
  EXPECT_TRUE(wait(p->verifyPin("8080")));
  // store() returns the base interface; the question of which back end is in use needs the
  // concrete Linux type.
  auto* linux = dynamic_cast<core::LinuxSecureStorage*>(&store());
  ASSERT_NE(linux, nullptr);
  EXPECT_EQ(StorageAccess::usesKeyring(*linux), true);
  auto salt = wait(keyring_.read("parental_pin_salt", {}));
  ASSERT_TRUE(salt);
  EXPECT_EQ(wait(keyring_.read("parental_pin_hash", {})), opensslPinHash("8080", *salt, 2000));
  EXPECT_EQ(wait(keyring_.read("parental_pin_version", {})), "2");
  // No vault file exists, so the PIN went to the keyring alone.
  EXPECT_FALSE(std::filesystem::exists(cofre().file()));
  EXPECT_FALSE(reopenedPreferences()->containsKey(kPrefLegacyPinHash));

  restartStore();
  auto again = start();
  EXPECT_TRUE(again->hasPin());
  EXPECT_FALSE(again->pinUnreadable());
  EXPECT_TRUE(wait(again->verifyPin("8080")));

  // The reset is checked through the separate handle, so the entries must be gone from the keyring
  // itself.
  wait(again->resetPin());
  EXPECT_EQ(wait(keyring_.read("parental_pin_hash", {})), std::nullopt);
  EXPECT_EQ(wait(keyring_.read("parental_pin_salt", {})), std::nullopt);
  EXPECT_EQ(wait(keyring_.read("parental_pin_version", {})), std::nullopt);
}

}  // namespace
}  // namespace narvo::settings::test
