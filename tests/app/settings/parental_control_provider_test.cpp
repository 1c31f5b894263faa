// ParentalControlProvider over the real vault and real preferences files, time from a FakeClock,
// reference hashes from the openssl command.
#include <nlohmann/json.hpp>

#include "app/core/errors/date_time.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/settings/secret_text.hpp"
#include "tests/app/settings/parental_test_support.hpp"
#include "tests/app/settings/parental_control_provider_test_access.hpp"

using ParentalAccess = narvo::settings::test::ParentalControlProviderTestAccess;

namespace narvo::settings::test {
namespace {

using namespace std::chrono_literals;

// Whole milliseconds since the epoch, the unit in which the lockout end is stored; duration_cast
// drops any finer part.
std::int64_t millis(core::WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The lengths follow from padded base64. The salt has 24 characters ending in "==", so it carries
// 16 bytes: 15 bytes fill 20 characters and the last byte takes two more plus two pads. The hash
// has 44 characters ending in one "=", so it carries 32 bytes, the SHA-256 output size.
TEST(ParentalPinHash, MatchesTheOpensslCommandAndHasItsStoredShape) {
  std::string salt = generateParentalSalt();
  ASSERT_EQ(salt.size(), 24u);
  EXPECT_EQ(salt.substr(22), "==");
  EXPECT_EQ(salt.find_first_of("+/"), std::string::npos);
  EXPECT_NE(generateParentalSalt(), salt);

  // The PIN is hashed as text, so the leading zero counts: "0427" and "427" would give different
  // hashes.
  std::string hash = hashParentalPin(SecretText(std::string("0427")), salt, kParentalPinIterations);
  EXPECT_EQ(hash.size(), 44u);
  EXPECT_EQ(hash.back(), '=');
  EXPECT_EQ(hash, opensslPinHash("0427", salt));
  // A salt whose bytes give "-" and "_" in base64url.
  EXPECT_EQ(hashParentalPin(SecretText(std::string("9999")), "-_-_-_-_-_-_-_-_-_-_-w==", 1000),
            opensslPinHash("9999", "-_-_-_-_-_-_-_-_-_-_-w==", 1000));
  // A malformed salt must throw instead of yielding a hash. This one holds "+" and "/", which
  // base64url replaces with "-" and "_", and its 13 characters are not a multiple of four.
  EXPECT_THROW(hashParentalPin(SecretText(std::string("1234")), "no+base64/url", 1000), core::CryptoError);

  EXPECT_EQ(legacyPinDigest("1234"), opensslLegacyDigest("1234"));
  EXPECT_EQ(legacyPinDigest("1234").size(), 64u);
}

TEST(ParentalPinRules, ValidPinsAreExactlyFourAsciiDigits) {
  // " 123" has the right length but starts with a space, so counting characters is not enough. The
  // last two rows are four digits to a reader, yet take 8 and 12 bytes in UTF-8, and must fail
  // too.
  const std::pair<const char*, bool> cases[] = {
      {"0000", true}, {"0427", true}, {"9999", true}, {"123", false}, {"12345", false}, {"12a4", false},
      {"", false},    {" 123", false}, {"١٢٣٤", false} /* Arabic-Indic digits */, {"１２３４", false} /* full width */,
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(ParentalControlProvider::isValidPin(text), valid) << text;
}

class ParentalControlProviderTest : public ParentalTest {};

TEST_F(ParentalControlProviderTest, ThePinIsStoredAsAVersion2HashAndTheSwitchesAsPlainPreferences) {
  // The production iteration count is used here because opensslPinHash below is called with its
  // default count; hashes made with different counts never agree.
  auto p = start(kParentalPinIterations);
  EXPECT_FALSE(p->hasPin());
  // With nothing stored the version already reads 2, so a first PIN is never treated as a legacy
  // one.
  EXPECT_EQ(ParentalAccess::pinVersion(*p), 2);
  EXPECT_FALSE(wait(p->createPin("12a4")));
  // Planted after start-up, and for a different PIN, so that its absence from disk further down
  // can only come from createPin removing it.
  prefs_->setString(kPrefLegacyPinHash, legacyPinDigest("5555"));
  ASSERT_TRUE(wait(p->createPin("0427")));
  wait(p->setEnabled(true));
  wait(p->setBlockAdult(true));

  auto salt = secret("parental_pin_salt");
  ASSERT_TRUE(salt);
  EXPECT_EQ(salt->size(), 24u);
  EXPECT_EQ(secret("parental_pin_hash"), opensslPinHash("0427", *salt));
  EXPECT_EQ(secret("parental_pin_version"), "2");
  // Reopening flushes and reads the file again, so these checks see what a new process would find
  // and not values held in memory.
  auto disk = reopenedPreferences();
  EXPECT_FALSE(disk->containsKey("parental_control.pin_hash")) << "saving the PIN removes the legacy digest";
  EXPECT_EQ(disk->getBool("parental_control.enabled"), true);
  EXPECT_EQ(disk->getBool("parental_control.block_adult"), true);
  EXPECT_FALSE(disk->containsKey("parental_control.failed_attempts"));
  EXPECT_FALSE(disk->containsKey("parental_control.lockout_until"));

  // A second PIN gets a salt of its own.
  ASSERT_TRUE(wait(p->changePin("0427", "1111")));
  EXPECT_NE(secret("parental_pin_salt"), salt);
  EXPECT_TRUE(wait(p->verifyPin("1111")));
  // Two separate refusals: here the old PIN is no longer the current one, and in the next call the
  // old PIN is right but the new one is too short.
  EXPECT_FALSE(wait(p->changePin("0427", "2222")));
  EXPECT_FALSE(wait(p->changePin("1111", "22")));
}

TEST_F(ParentalControlProviderTest, ALegacyDigestIsAcceptedOnceAndUpgradedInTheSecureStore) {
  prefs_->setString(kPrefLegacyPinHash, opensslLegacyDigest("2468"));
  auto p = start();
  EXPECT_TRUE(p->hasPin());
  EXPECT_EQ(ParentalAccess::pinVersion(*p), 1);
  // A wrong guess must not trigger the upgrade: the secure store still has no hash afterwards.
  // Only the matching PIN can be rehashed, since the digest alone does not reveal it.
  EXPECT_FALSE(wait(p->verifyPin("1357")));
  EXPECT_EQ(secret("parental_pin_hash"), std::nullopt);
  EXPECT_TRUE(wait(p->verifyPin("2468")));

  auto salt = secret("parental_pin_salt");
  ASSERT_TRUE(salt);
  // 2000 is the default count of start(), and the provider hashes the upgraded PIN with the count
  // it was given.
  EXPECT_EQ(secret("parental_pin_hash"), opensslPinHash("2468", *salt, 2000));
  EXPECT_EQ(secret("parental_pin_version"), "2");
  EXPECT_FALSE(reopenedPreferences()->containsKey(kPrefLegacyPinHash));
  EXPECT_EQ(ParentalAccess::pinVersion(*p), 2);
  // The wrong guess above had raised the count to 1; the accepted PIN brings it back to 0.
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 0);

  // Dropping the store makes the next access build a new one over the same files, so the second
  // provider must rely on what the upgrade wrote.
  restartStore();
  auto again = start();
  EXPECT_EQ(ParentalAccess::pinVersion(*again), 2);
  EXPECT_TRUE(wait(again->verifyPin("2468")));
  EXPECT_FALSE(wait(again->verifyPin("1357")));
}

// The stored version alone does not choose the check. A legacy digest is expected when the version
// is "1", even with a salt present, or when the salt is absent, even with version "2". Otherwise
// the salted hash applies, including when the version is absent or not a number.
TEST_F(ParentalControlProviderTest, TheVersionTextAndTheSaltDecideTheFormChecked) {
  struct Case {
    const char* name;
    std::optional<std::string> version;
    bool withSalt;
    bool legacyAccepted;
  };
  const Case cases[] = {
      {"not a number reads as 2", "dois", true, false},
      {"absent reads as 2", std::nullopt, true, false},
      {"version 2 without a salt is a legacy digest", "2", false, true},
      {"version 1 is a legacy digest", "1", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hash entry takes the form the row expects. The salted one uses 2000 iterations to match
    // start(), or the right PIN would not verify.
    wait(store().write("parental_pin_hash", c.legacyAccepted ? legacyPinDigest("4321") : hashParentalPin(SecretText(std::string("4321")), "AAAAAAAAAAAAAAAAAAAAAA==", 2000), {}));
    // The rows share one store, so an entry the row does not want is removed explicitly; otherwise
    // the previous row's version or salt would decide the result.
    if (c.version) wait(store().write("parental_pin_version", *c.version, {}));
    else wait(store().remove("parental_pin_version", {}));
    if (c.withSalt) wait(store().write("parental_pin_salt", "AAAAAAAAAAAAAAAAAAAAAA==", {}));
    else wait(store().remove("parental_pin_salt", {}));
    auto p = start();
    // Only the text "1" reads as version 1. The row without a salt still reports 2 although its
    // digest is checked as legacy.
    EXPECT_EQ(ParentalAccess::pinVersion(*p), c.version == std::optional<std::string>("1") ? 1 : 2);
    EXPECT_TRUE(wait(p->verifyPin("4321")));
  }
}

TEST_F(ParentalControlProviderTest, ThreeWrongPinsLockFor30SecondsAndTheLockoutEndsByTime) {
  auto p = start();
  ASSERT_TRUE(wait(p->createPin("1234")));
  int notified = 0;
  // Added after createPin, so the counter sees only the verifications: one notification for each
  // counted failure, three in all.
  p->addListener([&] { ++notified; });

  EXPECT_FALSE(wait(p->verifyPin("0000")));
  EXPECT_FALSE(wait(p->verifyPin("0001")));
  EXPECT_FALSE(p->bloqueadoAgora());
  EXPECT_EQ(reopenedPreferences()->getInt(kPrefFailedAttempts), 2);
  EXPECT_FALSE(wait(p->verifyPin("0002")));  // the third locks
  EXPECT_TRUE(p->bloqueadoAgora());
  EXPECT_EQ(notified, 3);
  auto disk = reopenedPreferences();
  EXPECT_EQ(disk->getInt(kPrefFailedAttempts), 3);
  // The fake clock has not moved since the third failure, so the end can be compared exactly: the
  // current time plus 30 seconds.
  EXPECT_EQ(disk->getInt(kPrefLockoutUntil), millis(clock_.wallNow() + 30s)) << "milliseconds since the epoch";

  // Locked: even the right PIN is refused, and nothing is counted.
  EXPECT_FALSE(wait(p->verifyPin("1234")));
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 3);
  EXPECT_EQ(notified, 3);
  // 29 of the 30 seconds have passed, so the right PIN is still refused.
  clock_.advance(29s);
  EXPECT_FALSE(wait(p->verifyPin("1234")));

  // Now 31 seconds after the lock, one past its end. Nothing but the clock has changed, and the
  // same PIN is accepted and clears both stored keys.
  clock_.advance(2s);
  EXPECT_TRUE(wait(p->verifyPin("1234")));
  EXPECT_FALSE(p->bloqueadoAgora());
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 0);
  disk = reopenedPreferences();
  EXPECT_FALSE(disk->containsKey(kPrefFailedAttempts));
  EXPECT_FALSE(disk->containsKey(kPrefLockoutUntil));

  // The next lockout needs three more.
  EXPECT_FALSE(wait(p->verifyPin("0000")));
  // The count restarted from 0, so two failures stay under the limit of three. Had the earlier
  // three remained, the first of these would have locked again.
  EXPECT_FALSE(wait(p->verifyPin("0000")));
  EXPECT_FALSE(p->bloqueadoAgora());
  EXPECT_TRUE(wait(p->verifyPin("1234")));
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 0) << "a right PIN after failures resets the count";
  EXPECT_FALSE(reopenedPreferences()->containsKey(kPrefFailedAttempts));
}

TEST_F(ParentalControlProviderTest, TheCountAndTheLockoutSurviveARestart) {
  auto first = start();
  ASSERT_TRUE(wait(first->createPin("1234")));
  EXPECT_FALSE(wait(first->verifyPin("0000")));
  EXPECT_FALSE(wait(first->verifyPin("0000")));

  restartStore();
  auto second = start();
  EXPECT_EQ(ParentalAccess::failedAttempts(*second), 2);
  // This provider has seen one failure itself; the two it loaded from the preferences bring the
  // count to 3 and lock.
  EXPECT_FALSE(wait(second->verifyPin("0000")));
  EXPECT_TRUE(second->bloqueadoAgora()) << "the stored two make this the third";

  restartStore();
  auto third = start();
  EXPECT_TRUE(third->bloqueadoAgora());
  EXPECT_EQ(ParentalAccess::failedAttempts(*third), 3);
  // The lockout loaded from disk refuses even the right PIN, so restarting does not shorten the
  // wait.
  EXPECT_FALSE(wait(third->verifyPin("1234")));

  // A stored end that has passed at start-up: both keys go and the count is 0.
  clock_.advance(31s);
  restartStore();
  auto fourth = start();
  EXPECT_FALSE(fourth->bloqueadoAgora());
  EXPECT_EQ(ParentalAccess::failedAttempts(*fourth), 0);
  auto disk = reopenedPreferences();
  EXPECT_FALSE(disk->containsKey(kPrefFailedAttempts));
  EXPECT_FALSE(disk->containsKey(kPrefLockoutUntil));
}

TEST_F(ParentalControlProviderTest, VerificationsStartedTogetherTakeTurnsAndTheLockoutStopsTheRest) {
  // Ten times the default iterations, which makes each hash slower and leaves the five calls below
  // more time to overlap.
  auto p = start(20000);
  ASSERT_TRUE(wait(p->createPin("1234")));
  p->forgetLocalState();  // the memo goes: every check below hashes
  // forgetLocalState also drops the PIN from memory, so it has to be loaded again before there is
  // anything to check against.
  wait(p->reload());
  std::vector<std::shared_ptr<core::test::Outcome<bool>>> answers;
  // All five calls start before any is awaited. In turn, "0000", "0001" and "0002" raise the count
  // to 3 and lock; "0003" and the right PIN then meet the lockout. If calls could interleave
  // between reading and writing the count, more than three guesses might be tested.
  for (const char* pin : {"0000", "0001", "0002", "0003", "1234"}) answers.push_back(watch(p->verifyPin(pin)));
  // Only the last answer is awaited. The loop below then requires the earlier ones to be done as
  // well, which holds if the calls finish in order.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return answers.back()->done; }, 20s));
  for (const auto& a : answers) {
    ASSERT_TRUE(a->done);
    EXPECT_EQ(a->value, std::optional<bool>(false));
  }
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 3) << "the fourth guess was refused by the lockout, not counted";
  EXPECT_TRUE(p->bloqueadoAgora());
  EXPECT_EQ(reopenedPreferences()->getInt(kPrefFailedAttempts), 3);
}

TEST_F(ParentalControlProviderTest, AnUnreadableVaultKeepsThePinPresentAndEveryGatedItemLocked) {
  auto p = start();
  ASSERT_TRUE(wait(p->createPin("1234")));
  wait(p->setEnabled(true));
  // A legacy digest of the same PIN must not be taken instead.
  prefs_->setString(kPrefLegacyPinHash, legacyPinDigest("1234"));
  // Written after createPin has saved a real vault. The open store is then dropped, so the next
  // provider has to read the damaged file.
  narvo::test::writeFile(cofre().file(), "damaged");

  restartStore();
  auto after = start();
  EXPECT_TRUE(after->pinUnreadable());
  // An unreadable vault must not look like one without a PIN: that would make isActive false and
  // open everything the parent had blocked.
  EXPECT_TRUE(after->hasPin());
  EXPECT_TRUE(after->isActive());
  EXPECT_FALSE(wait(after->verifyPin("1234")));
  // The right PIN fails because there is no hash to compare with, so it is not counted as a wrong
  // guess and cannot lead to a lockout.
  EXPECT_EQ(ParentalAccess::failedAttempts(*after), 0);
  // Neither item is in a blocked list and the adult filter was never switched on; both are blocked
  // only because the PIN cannot be read.
  EXPECT_TRUE(after->isBlocked("conta", "movie_1", "Filmes"));
  EXPECT_TRUE(after->isBlocked("outra", "42", ""));
  EXPECT_EQ(narvo::test::readFile(cofre().file()), "damaged") << "loading wrote over the vault";

  // With parental control off nothing is gated, as before.
  wait(after->setEnabled(false));
  EXPECT_FALSE(after->isBlocked("conta", "movie_1", "Filmes"));
}

TEST_F(ParentalControlProviderTest, IsBlockedNeedsAPinAndTheSwitchThenTheListOrTheAdultFilter) {
  nlohmann::json list = nlohmann::json::array({BlockedContent{"movie_7", "movie", "Filme", std::nullopt, clock_.wallNow(), "a1"}.toJson(),
                                               BlockedContent{"99", "live", "Canal", "http://x/l.png", clock_.wallNow(), "a1"}.toJson()});
  // Stored before start() because the lists are read when the provider loads.
  prefs_->setString("parental_control.blocked.a1", list.dump());
  auto p = start();
  EXPECT_FALSE(p->isBlocked("a1", "movie_7", "")) << "no PIN";
  ASSERT_TRUE(wait(p->createPin("1234")));
  EXPECT_FALSE(p->isBlocked("a1", "movie_7", "")) << "control off";
  wait(p->setEnabled(true));

  struct Case {
    const char* account;
    const char* key;
    const char* category;
    bool adultFilter;
    bool blocked;
  };
  // Keys match whole and per account: "7" and "series_7" do not match "movie_7", and account a2
  // does not inherit the list of a1. The category matters only with the adult filter on, so "XXX
  // Hot" passes in one row and is blocked in the next.
  const Case cases[] = {
      {"a1", "movie_7", "Ação", false, true},     {"a1", "99", "", false, true},
      {"a2", "movie_7", "Ação", false, false},    {"a1", "7", "", false, false},
      {"a1", "series_7", "", false, false},       {"a1", "movie_8", "XXX Hot", false, false},
      {"a1", "movie_8", "XXX Hot", true, true},   {"a2", "movie_8", "Filmes", true, false},
  };
  for (const auto& c : cases) {
    wait(p->setBlockAdult(c.adultFilter));
    EXPECT_EQ(p->isBlocked(c.account, c.key, c.category), c.blocked) << c.account << " " << c.key << " " << c.category;
  }
}

TEST_F(ParentalControlProviderTest, TheAdultPatternMatchesCategoryNamesCaselessly) {
  // No PIN is created in this test, so the title filter depends on the switches alone, unlike
  // isBlocked, which also needs a PIN.
  auto p = start();
  EXPECT_FALSE(p->isAdultTitleBlocked("XXX")) << "filter off";
  wait(p->setEnabled(true));
  wait(p->setBlockAdult(true));
  // "hot" counts only as a word of its own, so "Hotel" and "Shot" pass, and 18 needs a plus sign,
  // so "2018" passes. Case folding must cover accented letters, as in "ERÓTICO". Bytes that are
  // not UTF-8 must neither hide a match nor create one.
  const std::pair<const char*, bool> cases[] = {
      {"Adultos", true},      {"XXX Hot", true},     {"+18 filmes", true}, {"Erótico", true},  {"ERÓTICO", true},
      {"18+", true},          {"+ 18", true},        {"Hentai", true},     {"PlayBoy TV", true}, {"hot", true},
      {"Hotel", false},       {"Shot", false},       {"Filmes", false},    {"2018", false},    {"", false},
      {"XXX \xff\xfe", true} /* not UTF-8 */,   {"Filmes \xc3", false},
  };
  for (const auto& [name, adult] : cases) EXPECT_EQ(p->isAdultTitleBlocked(name), adult) << name;
}

TEST_F(ParentalControlProviderTest, BlockedListsLoadFromTheirJsonAndABadListEndsTheLoadThere) {
  const std::string list =
      R"([{"id":"movie_1","type":"movie","name":"Um","imageUrl":null,"blockedAt":"2024-03-05T10:00:00Z","accountId":"a"},)"
      R"({"id":"2","type":"live","name":"Dois","imageUrl":"http://img/2.png","accountId":"a"}])";
  prefs_->setString("parental_control.blocked.a", list);
  prefs_->setString("parental_control.blocked.b", "{not json");
  auto p = start();
  ASSERT_EQ(ParentalAccess::blockedItems(*p).count("a"), 1u);
  const auto& items = ParentalAccess::blockedItems(*p).at("a");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].blockedAt, *core::tryParseDateTime("2024-03-05T10:00:00Z"));
  // The second entry has no blockedAt. The fake clock stands still, so the time of reading equals
  // the current time exactly.
  EXPECT_EQ(items[1].blockedAt, clock_.wallNow()) << "a missing date is the time of reading";
  EXPECT_EQ(items[1].imageUrl, "http://img/2.png");
  // The malformed list leaves no entry for its account, not even an empty one, while the list of
  // "a" is kept.
  EXPECT_EQ(ParentalAccess::blockedItems(*p).count("b"), 0u);

  nlohmann::json written = items[0].toJson();
  // A missing image is written as an explicit null, so the key is present in every saved item.
  EXPECT_TRUE(written.at("imageUrl").is_null());
  for (const char* key : {"id", "type", "name", "imageUrl", "blockedAt", "accountId"}) EXPECT_TRUE(written.contains(key)) << key;
  auto back = BlockedContent::fromJson(written, clock_.wallNow());
  EXPECT_EQ(back.id, "movie_1");
  EXPECT_EQ(back.blockedAt, items[0].blockedAt);
  // The id is a number where text is required; it is rejected with FormatError and not converted
  // to "1".
  EXPECT_THROW(BlockedContent::fromJson(nlohmann::json{{"id", 1}, {"type", "movie"}, {"name", "x"}, {"accountId", "a"}},
                                        clock_.wallNow()),
               core::FormatError);
}

TEST_F(ParentalControlProviderTest, ForgettingTheLocalStateKeepsTheStoredPinAndResetRemovesEverything) {
  prefs_->setString("parental_control.blocked.a", R"([{"id":"9","type":"live","name":"N","imageUrl":null,"accountId":"a"}])");
  auto p = start();
  ASSERT_TRUE(wait(p->createPin("1234")));
  wait(p->setEnabled(true));
  EXPECT_FALSE(wait(p->verifyPin("0000")));

  // Memory is emptied and the stored failure count is erased, but the PIN, the switch and the
  // lists stay stored, which is why reload brings them back.
  p->forgetLocalState();
  EXPECT_FALSE(p->hasPin());
  EXPECT_FALSE(p->enabled());
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 0);
  EXPECT_TRUE(ParentalAccess::blockedItems(*p).empty());
  EXPECT_FALSE(reopenedPreferences()->containsKey(kPrefFailedAttempts));
  wait(p->reload());
  // isActive needs both the PIN and the switch, so this one check shows that both were restored.
  EXPECT_TRUE(p->isActive());
  EXPECT_TRUE(p->isBlocked("a", "9", ""));
  EXPECT_TRUE(wait(p->verifyPin("1234")));

  wait(p->resetPin());
  EXPECT_FALSE(p->hasPin());
  EXPECT_EQ(secret("parental_pin_hash"), std::nullopt);
  EXPECT_EQ(secret("parental_pin_salt"), std::nullopt);
  EXPECT_EQ(secret("parental_pin_version"), std::nullopt);
  auto disk = reopenedPreferences();
  EXPECT_FALSE(disk->containsKey("parental_control.blocked.a"));
  EXPECT_EQ(disk->getBool(kPrefEnabled), false);
  // Reloading after the reset shows that nothing was left in storage to bring the PIN back.
  wait(p->reload());
  EXPECT_FALSE(p->hasPin());
  EXPECT_FALSE(wait(p->verifyPin("1234")));
}

TEST_F(ParentalControlProviderTest, TheMemoAcceptsTheSamePinOnlyWhileTheStoredHashIsUnchanged) {
  auto p = start(kParentalPinIterations);
  ASSERT_TRUE(wait(p->createPin("1234")));
  // Real elapsed time, not the fake clock, because the test measures the work of hashing at the
  // full iteration count.
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(wait(p->verifyPin("1234")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "twenty remembered checks should not hash";
  // A remembered success must not let another PIN through: this guess is refused and counted.
  EXPECT_FALSE(wait(p->verifyPin("4321")));
  EXPECT_EQ(ParentalAccess::failedAttempts(*p), 1);
  // A PIN set elsewhere (another process, a reload) is not answered from the old memo.
  wait(store().write("parental_pin_hash", hashParentalPin(SecretText(std::string("5678")), *secret("parental_pin_salt"), kParentalPinIterations), {}));
  // The write above went straight to the store, and the provider picks it up here. The salt stayed
  // the same, so only the changed hash tells it that the remembered PIN is out of date.
  wait(p->reload());
  EXPECT_FALSE(wait(p->verifyPin("1234")));
  EXPECT_TRUE(wait(p->verifyPin("5678")));
}

}  // namespace
}  // namespace narvo::settings::test
