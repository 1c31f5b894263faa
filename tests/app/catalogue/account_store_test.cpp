// The stored account list over the real secure store (LinuxSecureStorage on its vault: no
// keyring plug-in runs here) and the real preferences, both on files in a temporary home.
#include "app/catalogue/account_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/secure/keyring_secure_storage.hpp"
#include "tests/app/catalogue/account_store_support.hpp"

// Whether the account store refuses to save, as the tests read it: test support, outside the
// product class.
namespace narvo::catalogue::test {

// Plays program starts over files in a temporary home: a test plants text in the secure store or
// the preferences, loads, and checks the result, the stored text and the log. start() rebuilds
// storage, preferences and store, so only what reached the disk carries over. Saves read accounts_
// through a callback and load() does not fill it, so tests assign it before saving.
// UnconfirmedSaveTest overrides secure() to put a wrapper between the store and the real storage.
struct AccountStoreTestAccess {
  // Set when the stored list could not be read (or its damaged text could not be kept).
  static bool savesRefused(const AccountStore& s) { return s.savesRefused(); }
};

}  // namespace narvo::catalogue::test

namespace narvo::catalogue {
namespace {

namespace fs = std::filesystem;
using core::Task;
using std::optional;
using std::string;
using test::account;
using test::encode;
using test::LogCapture;
using Problem = LoadedAccounts::Problem;
using StoreAccess = narvo::catalogue::test::AccountStoreTestAccess;

class AccountStoreTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // The capture lasts for the whole process, so messages of earlier tests would otherwise count
    // in this one.
    LogCapture::instance().clear();
    fs::create_directories(vaultFile_.parent_path());
  }
  void TearDown() override {
    // The store was built on *prefs_ and on callbacks into this fixture, so it goes while they all
    // still exist.
    store_.reset();
    AsyncTest::TearDown();
  }

  // A start of the program: new objects over the same files.
  void start() {
    // The old store goes first, because the next lines replace the storage and preferences it
    // works with.
    store_.reset();
    storage_ = std::make_unique<core::LinuxSecureStorage>(std::make_unique<core::KeyringSecureStorage>(),
                                                          core::Cofre(vaultFile_));
    prefs_ = wait(core::AppPreferences::open(prefsFile_));
    // Both callbacks are evaluated when the store calls them: a save sees accounts_ as it is then,
    // and the virtual secure() lets a derived fixture put another storage in between.
    store_ = std::make_unique<AccountStore>([this] { return accounts_; }, *prefs_,
                                            [this]() -> core::SecureStorage& { return secure(); });
  }
  virtual core::SecureStorage& secure() { return *storage_; }

  // Reads storage_ directly, not through secure(), so it shows what is really stored. Like
  // store(), it needs start() first, as storage_ is null until then.
  optional<string> stored(const char* key) { return wait(storage_->read(key, {})); }
  void store(const char* key, const string& text) { wait(storage_->write(key, text, {})); }
  // The preferences as the next start reads them from disk.
  std::shared_ptr<core::AppPreferences> prefsOnDisk() { return wait(core::AppPreferences::open(prefsFile_)); }
  // Writes through its own handle, so it must run before start(), which opens the preferences the
  // store will use.
  void writeLegacyCopy(const string& text) {
    auto prefs = prefsOnDisk();
    prefs->setString(kLegacyAccountsKey, text);
    prefs->setString(kLegacyActiveAccountKey, "1");
    wait(prefs->flush());
  }
  LoadedAccounts load() { return wait(store_->loadAccounts()); }
  bool save() { return wait(store_->saveAccounts()); }

  // Declared first because the two paths below are built from it.
  narvo::test::TempHome home_;
  fs::path vaultFile_ = home_.dataHome() / "narvo" / "cofre.dat";
  fs::path prefsFile_ = home_.configHome() / "narvo" / "preferences.json";
  std::unique_ptr<core::LinuxSecureStorage> storage_;
  std::shared_ptr<core::AppPreferences> prefs_;
  std::vector<XtreamAccount> accounts_;  // the owner's list
  std::unique_ptr<AccountStore> store_;
};

// The second account has an empty username and password, so the round trips cover empty fields
// too.
const std::vector<XtreamAccount> kTwo = {account("1", "http://tv.example.org", "ana", "pw-of-ana"),
                                         account("2", "http://lists.example.org/tv.m3u", "", "")};

TEST_F(AccountStoreTest, NothingStoredLoadsEmptyAndWritesNothing) {
  start();
  const LoadedAccounts loaded = load();
  EXPECT_TRUE(loaded.accounts.empty());
  EXPECT_EQ(loaded.problem, Problem::none);
  EXPECT_FALSE(fs::exists(vaultFile_));
  // Finding no list is not the same as finding an unreadable one: saves stay allowed.
  EXPECT_FALSE(StoreAccess::savesRefused(*store_));
}

TEST_F(AccountStoreTest, TheLegacyCopyMovesIntoTheSecureStoreAndLeavesTheDisk) {
  writeLegacyCopy(encode(kTwo));
  start();
  const LoadedAccounts loaded = load();
  EXPECT_EQ(loaded.accounts, kTwo);
  EXPECT_EQ(loaded.problem, Problem::none);
  EXPECT_EQ(stored(kAccountsKey), encode(kTwo));
  EXPECT_FALSE(prefs_->containsKey(kLegacyAccountsKey));
  EXPECT_FALSE(prefsOnDisk()->containsKey(kLegacyAccountsKey));
  EXPECT_FALSE(prefsOnDisk()->containsKey(kLegacyActiveAccountKey));
  // Searches the raw file, which would also reveal the password under some other key.
  EXPECT_EQ(narvo::test::readFile(prefsFile_).find("pw-of-ana"), string::npos) << "the password stayed in clear";

  start();  // the next start reads the secure copy
  EXPECT_EQ(load().accounts, kTwo);
}

TEST_F(AccountStoreTest, AFailedRemovalOfTheLegacyCopyIsRetriedAtTheNextStart) {
  writeLegacyCopy(encode(kTwo));
  start();
  // The preferences folder becomes unwritable: a file stands where it was.
  const fs::path folder = prefsFile_.parent_path();
  // Done after start(), so prefs_ already holds the old copy and the load can still find it, while
  // its removal cannot be written. The vault lies under the data folder, so the secure write still
  // succeeds.
  const fs::path away = folder.string() + ".away";
  fs::rename(folder, away);
  narvo::test::writeFile(folder, "not a folder");
  EXPECT_EQ(load().accounts, kTwo);
  EXPECT_EQ(stored(kAccountsKey), encode(kTwo));
  fs::remove(folder);
  fs::rename(away, folder);
  // Checks the premise: had the removal worked, the second start would have nothing left to clean
  // up.
  ASSERT_TRUE(prefsOnDisk()->containsKey(kLegacyAccountsKey)) << "the removal was meant to fail";

  start();
  EXPECT_EQ(load().accounts, kTwo);
  EXPECT_FALSE(prefsOnDisk()->containsKey(kLegacyAccountsKey));
  EXPECT_FALSE(prefsOnDisk()->containsKey(kLegacyActiveAccountKey));
}

TEST_F(AccountStoreTest, AvatarIndexesAreBroughtIntoRangeAndOnlyThenSaved) {
  start();
  // The valid range is 0 to 21. 25 wraps to 25 % 22 = 3, -1 becomes 0, and 21, the upper end,
  // stays.
  const std::vector<XtreamAccount> outOfRange = {account("1", "http://a.example", "u", "p", 25),
                                                 account("2", "http://b.example", "u", "p", -1),
                                                 account("3", "http://c.example", "u", "p", 21)};
  // Spaced-out texts show whether the load wrote the list again.
  store(kAccountsKey, nlohmann::ordered_json::parse(encode(outOfRange)).dump(2));
  const LoadedAccounts loaded = load();
  ASSERT_EQ(loaded.accounts.size(), 3u);
  EXPECT_EQ(loaded.accounts[0].avatarIndex(), 3);
  EXPECT_EQ(loaded.accounts[1].avatarIndex(), 0);
  EXPECT_EQ(loaded.accounts[2].avatarIndex(), 21);
  // encode() gives compact text, so finding it in place of the indented text proves that the load
  // saved the corrected list.
  EXPECT_EQ(stored(kAccountsKey), encode(loaded.accounts));

  // The same accounts, now all in range, indented again: this text must still be there unchanged
  // after the next load.
  const string inRange = nlohmann::ordered_json::parse(encode(loaded.accounts)).dump(2);
  store(kAccountsKey, inRange);
  start();
  EXPECT_EQ(load().accounts, loaded.accounts);
  EXPECT_EQ(stored(kAccountsKey), inRange);
}

TEST_F(AccountStoreTest, TheLastChecksFlagsDoNotSurviveARestartButTheExpiryDoes) {
  start();
  auto fields = account("1", "http://tv.example.org", "ana", "pw").fields();
  fields.isExpired = true;
  fields.status = "Expired";
  fields.expirationDate = "2020-01-01T00:00:00";
  store(kAccountsKey, encode({XtreamAccount(fields)}));
  const LoadedAccounts loaded = load();
  ASSERT_EQ(loaded.accounts.size(), 1u);
  EXPECT_FALSE(loaded.accounts[0].isExpired());
  EXPECT_EQ(loaded.accounts[0].status(), std::nullopt);
  EXPECT_EQ(loaded.accounts[0].expirationDate(), "2020-01-01T00:00:00");
  // Worked out from the stored 2020 date, so it holds even though the isExpired flag came back
  // false.
  EXPECT_TRUE(loaded.accounts[0].isPastExpiration());
}

TEST_F(AccountStoreTest, ADamagedAccountIsSkippedAndTheStoredTextKept) {
  start();
  // The middle entry has no url. The log counts positions from 1, hence "posicao 2" below.
  const string raw = "[" + kTwo[0].toJson().dump() +
                     R"(,{"id":"9","username":"bob","password":"hunter2","profileName":"Quarto"},)" +
                     kTwo[1].toJson().dump() + "]";
  store(kAccountsKey, raw);
  const LoadedAccounts loaded = load();
  EXPECT_EQ(loaded.accounts, kTwo);
  EXPECT_EQ(loaded.problem, Problem::accountsSkipped);
  EXPECT_EQ(loaded.skippedAccounts, 1u);
  EXPECT_TRUE(loaded.backupKept);
  EXPECT_EQ(stored(kAccountsBackupKey), raw);
  EXPECT_EQ(stored(kAccountsKey), raw) << "the load itself writes nothing over it";
  EXPECT_TRUE(LogCapture::instance().contains("Conta na posicao 2 ignorada"));

  // The readable accounts go on; the damaged one stays in the copy.
  accounts_ = loaded.accounts;
  accounts_.push_back(account("3", "http://new.example", "caio", "pw3"));
  EXPECT_TRUE(save());
  EXPECT_EQ(stored(kAccountsKey), encode(accounts_));
  EXPECT_EQ(stored(kAccountsBackupKey), raw);

  const string logged = LogCapture::instance().allText();
  // The values come from the damaged entry and from a readable one, and include a profile name as
  // well as credentials.
  for (const char* secret : {"bob", "hunter2", "Quarto", "pw-of-ana"})
    EXPECT_EQ(logged.find(secret), string::npos) << secret << " reached the log:\n" << logged;
}

TEST_F(AccountStoreTest, AnUnreadableListIsKeptAsItIsAndNeverSavedOver) {
  // One text that does not parse, then two that are valid JSON but not an array: an object around
  // the list and a bare string.
  const string unreadable[] = {
      R"([{"id":"1","url":"http://tv.example.org","username":"carla","password":"pa55word"})",  // cut short
      R"({"accounts":[{"id":"1","url":"http://tv.example.org","username":"carla","password":"pa55word"}]})",
      R"("carla:pa55word")",
  };
  for (const string& raw : unreadable) {
    LogCapture::instance().clear();
    // A new store each round drops the refusal of the round before. The vault file stays, so from
    // the second round on the backup must be replaced by the new text.
    start();
    store(kAccountsKey, raw);
    const LoadedAccounts loaded = load();
    EXPECT_TRUE(loaded.accounts.empty()) << raw;
    EXPECT_EQ(loaded.problem, Problem::unreadable) << raw;
    EXPECT_TRUE(loaded.backupKept) << raw;
    EXPECT_EQ(stored(kAccountsBackupKey), raw);
    EXPECT_TRUE(StoreAccess::savesRefused(*store_));

    accounts_ = {account("5", "http://new.example", "dora", "pw5")};
    // Refusing is what protects the list: a save here would replace accounts that could not be
    // read with the single new one.
    EXPECT_FALSE(save()) << raw;
    EXPECT_EQ(stored(kAccountsKey), raw) << "saved over a list that could not be read";

    const string logged = LogCapture::instance().allText();
    // Looked for first, since an empty log would pass the search for secrets below without proving
    // anything.
    EXPECT_NE(logged.find("Lista de contas ilegivel"), string::npos) << logged;
    for (const char* secret : {"carla", "pa55word"})
      EXPECT_EQ(logged.find(secret), string::npos) << secret << " reached the log:\n" << logged;
  }
}

// The unreadable text is copied to the backup key only. The accounts key stays absent and the
// preferences entry stays in place, so it is neither moved nor lost.
TEST_F(AccountStoreTest, AnUnreadableLegacyCopyStaysWhereItIs) {
  const string raw = R"([{"id":"1","url":)";
  writeLegacyCopy(raw);
  start();
  EXPECT_EQ(load().problem, Problem::unreadable);
  EXPECT_EQ(stored(kAccountsBackupKey), raw);
  EXPECT_EQ(stored(kAccountsKey), std::nullopt);
  EXPECT_EQ(prefsOnDisk()->getString(kLegacyAccountsKey), raw);
}

// Overlapping saves run one after the other, the later ones writing the list of their turn.
TEST_F(AccountStoreTest, OverlappingSavesAllConfirmTheWholeCurrentList) {
  start();
  load();
  accounts_ = {kTwo[0]};
  // None of the three saves is waited for before the next begins, and accounts_ grows from one to
  // two to three accounts meanwhile. Whatever each one wrote, the stored list must end with all
  // three.
  Task<bool> first = store_->saveAccounts();
  accounts_ = kTwo;
  Task<bool> second = store_->saveAccounts();
  accounts_.push_back(account("3", "http://c.example", "u", "p"));
  Task<bool> third = store_->saveAccounts();
  EXPECT_TRUE(wait(first));
  EXPECT_TRUE(wait(second));
  EXPECT_TRUE(wait(third));
  EXPECT_EQ(stored(kAccountsKey), encode(accounts_));
  EXPECT_FALSE(LogCapture::instance().contains("nao confirmou"));
}

// Another writer replaces the entry between the write and the re-reading.
class OvertakenStorage : public core::SecureStorage {
 public:
  explicit OvertakenStorage(core::SecureStorage& real) : real_(real) {}
  Task<optional<string>> read(string key, core::SecureOptions options) override { return real_.read(key, options); }
  Task<void> write(string key, string value, core::SecureOptions options) override {
    return overtake(&real_, key, value, options);
  }
  Task<void> remove(string key, core::SecureOptions options) override { return real_.remove(key, options); }
  Task<core::SecureEntries> readAll(core::SecureOptions options) override { return real_.readAll(options); }

 private:
  // Static, with its arguments by value: a coroutine keeps its parameters in its own frame, so
  // after a suspension it depends on the real storage but not on the wrapper or the caller's
  // strings.
  static Task<void> overtake(core::SecureStorage* real, string key, string value, core::SecureOptions options) {
    co_await real->write(key, value, options);
    // Only the accounts entry is overtaken; other keys, such as the backup, read back as written.
    // "[]" is a valid but empty list, two characters long.
    if (key == kAccountsKey) co_await real->write(key, "[]", options);
  }
  core::SecureStorage& real_;
};

class UnconfirmedSaveTest : public AccountStoreTest {
 protected:
  core::SecureStorage& secure() override {
    // Built on first use because storage_ does not exist before start(). It keeps a reference to
    // that storage, so a test on this fixture calls start() only once.
    if (!overtaken_) overtaken_ = std::make_unique<OvertakenStorage>(*storage_);
    return *overtaken_;
  }
  std::unique_ptr<OvertakenStorage> overtaken_;
};

TEST_F(UnconfirmedSaveTest, ASaveThatDoesNotReadBackIsFalseAndKeepsTheLegacyCopy) {
  std::vector<XtreamAccount> accounts = kTwo;
  auto named = accounts[0].fields();
  named.profileName = "Zé";  // one character in two bytes
  accounts[0] = XtreamAccount(named);
  writeLegacyCopy(encode(accounts));
  start();
  EXPECT_EQ(load().accounts, accounts);
  const string written = encode(accounts);
  // The logged length counts "é" once although it takes two bytes in UTF-8, so it is one less than
  // written.size(). The 2 is the length of the "[]" that was read back.
  EXPECT_TRUE(LogCapture::instance().contains("Gravacao das contas nao confirmou na releitura (gravado " +
                                              std::to_string(written.size() - 1) + " bytes, lido 2)"))
      << LogCapture::instance().allText();
  // An unconfirmed move leaves both old keys on disk, so the accounts are not lost with the
  // overtaken entry.
  EXPECT_TRUE(prefsOnDisk()->containsKey(kLegacyAccountsKey));
  EXPECT_TRUE(prefsOnDisk()->containsKey(kLegacyActiveAccountKey));

  accounts_ = accounts;
  EXPECT_FALSE(save());
}

TEST_F(AccountStoreTest, AWriteThatFailsIsFalseAndLogged) {
  // A regular file stands where the vault's folder should be, so the vault cannot be written. The
  // path must change before start(), which hands it to the Cofre.
  narvo::test::writeFile(home_.home() / "not-a-folder", "x");
  vaultFile_ = home_.home() / "not-a-folder" / "cofre.dat";
  start();
  load();
  accounts_ = kTwo;
  EXPECT_FALSE(save());
  EXPECT_TRUE(LogCapture::instance().contains("Erro ao salvar contas"));
  EXPECT_EQ(LogCapture::instance().allText().find("pw-of-ana"), string::npos);
}

TEST(NormalizeAvatarIndexes, BringsEveryIndexIntoRange) {
  std::vector<XtreamAccount> accounts;
  // 22 and 44 wrap to 0 and 25 to 3, while negative values become 0 instead of wrapping. The last
  // value does not fit in 32 bits and gives 19, so a narrowing conversion before the remainder
  // could show up here.
  for (std::int64_t index : std::vector<std::int64_t>{0, 21, 22, 25, 44, -1, -30, 1000000000007}) accounts.push_back(account("a", "h", "u", "p", index));
  EXPECT_TRUE(normalizeAvatarIndexes(accounts));
  std::vector<std::int64_t> indexes;
  for (const auto& a : accounts) indexes.push_back(a.avatarIndex());
  EXPECT_EQ(indexes, (std::vector<std::int64_t>{0, 21, 0, 3, 0, 0, 0, 1000000000007 % 22}));
  // The result tells whether anything changed, so a second pass over corrected indexes returns
  // false.
  EXPECT_FALSE(normalizeAvatarIndexes(accounts));
}

}  // namespace
}  // namespace narvo::catalogue
