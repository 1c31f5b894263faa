// The back-end choice and the vault mode, over a scripted keyring (exact timing with a fake
// clock) and over the real channel with no plug-in behind it.
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/core/secure/linux_secure_storage_test_access.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using StorageAccess = narvo::core::test::LinuxSecureStorageTestAccess;

// What a scripted call does: answer normally, return a task that ends in an error, or return a
// task that stays pending.
enum class Step { works, fails, hangs };

// A keyring whose every method can work, fail or never answer; it logs the calls it gets.
class ScriptedKeyring : public SecureStorage {
 public:
  struct Script {
    Step write = Step::works, read = Step::works, remove = Step::works, readAll = Step::works;
    // The outer optional says whether to replace the answer at all; the inner one is the answer.
    // An outer value holding an empty inner one therefore means that the test entry reads back as
    // missing.
    std::optional<std::optional<std::string>> testValueReadBack;  // replaces what the test read gives
    int failWriteNumber = 0;                                        // 1-based; 0: none
    // Counted like failWriteNumber. The counter is raised before it is compared, so 0 matches no
    // write.
    int hangWriteNumber = 0;
  };
  // The script is held by pointer, so a test can change the keyring's behaviour after the storage
  // has taken ownership of it. The script must outlive the keyring.
  explicit ScriptedKeyring(Script* script) : script_(script) {}

  Task<std::optional<std::string>> read(std::string key, SecureOptions options) override {
    calls.push_back("read " + key);
    lastOptions = options;
    // A scripted error or hang comes before the replaced value, and the replaced value comes
    // before the stored entries.
    if (auto t = scripted<std::optional<std::string>>(script_->read)) return *t;
    if (key == kSelfTestKey && script_->testValueReadBack) return Task<std::optional<std::string>>::fromValue(*script_->testValueReadBack);
    auto found = entries.find(key);
    return Task<std::optional<std::string>>::fromValue(found == entries.end() ? std::nullopt
                                                                              : std::optional(found->second));
  }
  Task<void> write(std::string key, std::string value, SecureOptions options) override {
    calls.push_back("write " + key);
    lastOptions = options;
    // The count includes the self-test's own write and the writes that fail or hang, so the
    // numbers in the script refer to calls and not to stored entries.
    ++writes;
    // The result can be dereferenced without a check because scripted() returns nullopt only for
    // Step::works.
    if (writes == script_->failWriteNumber) return *scripted<void>(Step::fails);
    if (auto t = scripted<void>(writes == script_->hangWriteNumber ? Step::hangs : script_->write)) return *t;
    entries[key] = value;
    return Task<void>::fromValue();
  }
  Task<void> remove(std::string key, SecureOptions options) override {
    calls.push_back("delete " + key);
    // A scripted failure or hang returns before the erase, so the entry stays in the map.
    if (auto t = scripted<void>(script_->remove)) return *t;
    entries.erase(key);
    return Task<void>::fromValue();
  }
  Task<SecureEntries> readAll(SecureOptions options) override {
    calls.push_back("readAll");
    if (auto t = scripted<SecureEntries>(script_->readAll)) return *t;
    return Task<SecureEntries>::fromValue(entries);
  }

  SecureEntries entries;
  std::vector<std::string> calls;
  SecureOptions lastOptions;

 private:
  // Gives the task that a failing or hanging step must return, or nullopt when the caller should
  // do its normal work.
  template <class T>
  std::optional<Task<T>> scripted(Step step) {
    if (step == Step::fails) return Task<T>::fromError(std::make_exception_ptr(std::runtime_error("keyring broke")));
    if (step == Step::hangs) {
      Completer<T> never;
      // The completer is kept for the keyring's lifetime and is never completed. It is stored as
      // shared_ptr<void> because T differs between methods; the pointer still destroys it as the
      // right type.
      hung_.push_back(std::make_shared<Completer<T>>(never));
      return never.task();
    }
    return std::nullopt;
  }
  Script* script_;
  int writes = 0;
  std::vector<std::shared_ptr<void>> hung_;
};

// Runs the storage on a fake clock, so that limits are checked to the millisecond without real
// waiting. Each case has its own vault folder and script.
class LinuxSecureStorageTest : public test::AsyncTest {
 protected:
  // The keyring stays reachable through `keyring` while the storage owns it.
  std::unique_ptr<LinuxSecureStorage> storage(Duration limit = LinuxSecureStorage::kSelfTestStepLimit) {
    auto owned = std::make_unique<ScriptedKeyring>(&script);
    // The raw pointer is taken before the move. It is valid only while the returned storage lives,
    // and each call to storage() points it at the new keyring.
    keyring = owned.get();
    return std::make_unique<LinuxSecureStorage>(std::move(owned), cofre(), limit, &clock);
  }
  Cofre cofre() const { return Cofre(dir.path() / "cofre.dat"); }
  // Runs what is posted without moving time; the decision of a test that does not hang is made.
  void settle() { clock.advance(0ms); }

  FakeClock clock;
  narvo::test::TempDir dir;
  ScriptedKeyring::Script script;
  ScriptedKeyring* keyring = nullptr;
};

TEST_F(LinuxSecureStorageTest, SelfTestPicksTheKeyringOnlyWhenAllThreeStepsGiveBackExactlyOk) {
  struct Case {
    const char* name;
    ScriptedKeyring::Script script;
    bool keyring;
  };
  const std::vector<Case> cases{
      {"all work", {}, true},
      {"write fails", {.write = Step::fails}, false},
      {"read fails", {.read = Step::fails}, false},
      {"delete fails", {.remove = Step::fails}, false},
      {"reads back nothing", {.testValueReadBack = std::optional<std::string>()}, false},
      {"reads back ok with space", {.testValueReadBack = std::optional<std::string>(" ok")}, false},
      {"reads back OK", {.testValueReadBack = std::optional<std::string>("OK")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keyring points at the fixture's script, not at the case, so the case is copied there
    // before the self-test can run.
    script = c.script;
    auto s = storage();
    EXPECT_EQ(StorageAccess::usesKeyring(*s), std::nullopt);
    auto out = watch(s->selfTest());
    settle();
    ASSERT_TRUE(out->done);
    EXPECT_EQ(*out->value, c.keyring);
    EXPECT_EQ(StorageAccess::usesKeyring(*s), c.keyring);
    // The delete runs whenever the write and the read answered, whatever was read back.
    const bool deleted = std::count(keyring->calls.begin(), keyring->calls.end(), std::string("delete ") + kSelfTestKey);
    // In the case "reads back OK" the delete still runs, although the keyring is turned down. Only
    // a write or a read that failed leaves it out.
    EXPECT_EQ(deleted, c.script.write == Step::works && c.script.read == Step::works);
    if (deleted && c.script.remove == Step::works) {
      EXPECT_FALSE(keyring->entries.count(kSelfTestKey));
    }
  }
}

TEST_F(LinuxSecureStorageTest, EachHangingStepCostsTheFullLimitAndThenTheVaultServes) {
  struct Case {
    const char* name;
    ScriptedKeyring::Script script;
    Duration decidedAt;
  };
  const std::vector<Case> cases{
      {"write hangs", {.write = Step::hangs}, 4s},
      {"read hangs", {.read = Step::hangs}, 4s},
      {"delete hangs", {.remove = Step::hangs}, 4s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = c.script;
    auto s = storage();
    // The write itself starts the self-test and waits for its outcome. The steps before the
    // hanging one answer at once on the fake clock, so each case is decided at exactly 4 s,
    // whichever step hangs.
    auto written = watch(s->write("token", "abc", {}));
    clock.advance(c.decidedAt - 1ms);
    EXPECT_FALSE(written->done);
    clock.advance(1ms);
    ASSERT_TRUE(written->done);
    EXPECT_EQ(test::errorText(*written), "(no error)");
    EXPECT_EQ(StorageAccess::usesKeyring(*s), false);
    EXPECT_EQ(cofre().read(), (SecureEntries{{"token", "abc"}}));
    // With a start position of 0, rfind matches only at the beginning of the text, so npos means
    // that the last call was not a write of "token".
    EXPECT_EQ(keyring->calls.back().rfind("write token", 0), std::string::npos) << "the write went to the keyring";
    // The fixture's folder is shared by the cases. A vault left here would already hold the entry
    // that the next case expects to see written.
    fs::remove(cofre().file());
  }
}

TEST_F(LinuxSecureStorageTest, ThreeSlowStepsTakeUpToThreeLimits) {
  // Every step answers just inside its limit: the test passes, 12 s after it began.
  class SlowKeyring : public ScriptedKeyring {
   public:
    SlowKeyring(Script* s, FakeClock* clock) : ScriptedKeyring(s), clock_(clock) {}
    Task<void> write(std::string key, std::string value, SecureOptions options) override {
      // The parameters are taken by value, so they are still alive when the coroutine resumes
      // after the delay.
      co_await delay(3900ms, *clock_);
      co_await ScriptedKeyring::write(key, value, options);
    }
    Task<std::optional<std::string>> read(std::string key, SecureOptions options) override {
      co_await delay(3900ms, *clock_);
      co_return co_await ScriptedKeyring::read(key, options);
    }
    Task<void> remove(std::string key, SecureOptions options) override {
      co_await delay(3900ms, *clock_);
      co_await ScriptedKeyring::remove(key, options);
    }

   private:
    FakeClock* clock_;
  };
  LinuxSecureStorage s(std::make_unique<SlowKeyring>(&script, &clock), cofre(), LinuxSecureStorage::kSelfTestStepLimit,
                       &clock);
  auto out = watch(s.selfTest());
  // Three steps of 3900 ms make 11700 ms. At 11699 ms the delete is still pending, and 1 ms later
  // the test passes. One limit of 4 s over the whole test would have ended it long before.
  clock.advance(11699ms);
  EXPECT_FALSE(out->done);
  clock.advance(1ms);
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(*out->value);
}

TEST_F(LinuxSecureStorageTest, ConcurrentFirstCallersShareOneSelfTest) {
  auto s = storage();
  auto a = watch(s->read("x", {}));
  auto b = watch(s->readAll({}));
  // All three calls are made before the clock runs anything, so each of them arrives while the
  // choice is still open.
  auto c = watch(s->selfTest());
  settle();
  ASSERT_TRUE(a->done && b->done && c->done);
  EXPECT_EQ(std::count(keyring->calls.begin(), keyring->calls.end(), std::string("write ") + kSelfTestKey), 1);
}

TEST_F(LinuxSecureStorageTest, TheChoiceHoldsForTheRun) {
  {
    SCOPED_TRACE("vault chosen, keyring works later");
    script = {.write = Step::fails};
    auto s = storage();
    wait(s->selfTest());
    // From here on the keyring would work again. The unchanged call count below shows that the
    // storage does not even try it.
    script = {};
    const auto callsBefore = keyring->calls.size();
    wait(s->write("k", "v", {}));
    EXPECT_EQ(keyring->calls.size(), callsBefore);
    EXPECT_EQ(cofre().read(), (SecureEntries{{"k", "v"}}));
    fs::remove(cofre().file());
  }
  {
    SCOPED_TRACE("keyring chosen, keyring fails later: the error reaches the caller");
    script = {};
    auto s = storage();
    EXPECT_TRUE(wait(s->selfTest()));
    // The choice was made with a working script, so these failures hit real operations and not the
    // self-test.
    script = {.write = Step::fails, .read = Step::fails};
    EXPECT_THROW(
        {
          try {
            wait(s->write("k", "v", {{"accessibility", "first_unlock"}}));
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "keyring broke");
            // Rethrown after the message check so that EXPECT_THROW still sees the exception.
            throw;
          }
        },
        std::runtime_error);
    // The scripted keyring records the options before it fails, so they can be checked even for a
    // refused write.
    EXPECT_EQ(keyring->lastOptions, (SecureOptions{{"accessibility", "first_unlock"}}));
    EXPECT_THROW(wait(s->read("k", {})), std::runtime_error);
    EXPECT_FALSE(cofre().exists());
  }
}

TEST_F(LinuxSecureStorageTest, VaultModeOperations) {
  // The failing self-test write is the shortest way into vault mode; every operation below then
  // works on the file.
  script = {.write = Step::fails};
  auto s = storage();
  EXPECT_EQ(wait(s->read("a", {})), std::nullopt);
  EXPECT_TRUE(wait(s->readAll({})).empty());
  // Reading from a vault that does not exist gives empty answers and must not create the file.
  EXPECT_FALSE(cofre().exists());

  wait(s->write("a", "1", {{"ignored", "by the vault"}}));
  wait(s->write("b", "2", {}));
  wait(s->write("a", "3", {}));
  EXPECT_EQ(wait(s->read("a", {})), "3");
  EXPECT_EQ(wait(s->readAll({})), (SecureEntries{{"a", "3"}, {"b", "2"}}));

  const std::string before = narvo::test::readFile(cofre().file());
  // Removing a key that is not there still writes the file again. The entries stay equal, so the
  // rewrite shows only in the "sal" value, which differs between two writes.
  wait(s->remove("missing", {}));
  const std::string after = narvo::test::readFile(cofre().file());
  EXPECT_NE(nlohmann::json::parse(before)["sal"], nlohmann::json::parse(after)["sal"]) << "not rewritten";
  EXPECT_EQ(wait(s->readAll({})), (SecureEntries{{"a", "3"}, {"b", "2"}}));

  wait(s->remove("a", {}));
  wait(s->remove("b", {}));
  EXPECT_FALSE(cofre().exists()) << "removing the last entry keeps the file";
}

TEST_F(LinuxSecureStorageTest, AWorkingKeyringTakesOverTheVaultBeforeTheFirstOperationAnswers) {
  cofre().write({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  auto s = storage();
  EXPECT_EQ(wait(s->read("b", {})), "2");
  EXPECT_EQ(keyring->entries, (SecureEntries{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_FALSE(cofre().exists());
  // Seeing "read b" as the last call also gives the order: the move's writes had all been made
  // before the read was passed on.
  EXPECT_EQ(keyring->calls.back(), "read b") << "the read was not served by the keyring";
}

// The test entry is write number 1, so the vault's second entry is write number 3.
TEST_F(LinuxSecureStorageTest, AFailedMoveKeepsTheVaultAndStillUsesTheKeyring) {
  struct Case {
    const char* name;
    ScriptedKeyring::Script script;
    Duration endsAfter;
  };
  const std::vector<Case> cases{
      {"second entry refused", {.failWriteNumber = 3}, 0ms},
      {"keyring stops answering at the second entry", {.hangWriteNumber = 3}, 4s},
  };
  const SecureEntries vault{{"a", "1"}, {"b", "2"}, {"c", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each case, so that both begin with the same three entries to move.
    cofre().write(vault);
    script = c.script;
    auto s = storage();
    auto out = watch(s->selfTest());
    // Runs the self-test and the move of "a" at time zero. A refused entry ends everything here; a
    // hanging one is now waiting.
    settle();
    if (c.endsAfter > 0ms) {
      // A move has a limit for a silent keyring too: the write of "b" starts at time zero and is
      // given up at 4 s.
      clock.advance(c.endsAfter - 1ms);
      EXPECT_FALSE(out->done);
      clock.advance(1ms);
    }
    ASSERT_TRUE(out->done);
    EXPECT_TRUE(*out->value);
    EXPECT_EQ(keyring->entries, (SecureEntries{{"a", "1"}}));
    EXPECT_EQ(cofre().read(), vault);
    // "c" was never tried: the first entry that fails ends the move.
    EXPECT_EQ(keyring->calls.back(), "write b") << "the move went on after a failure";
  }
}

TEST_F(LinuxSecureStorageTest, AnUnreadableVaultIsLeftWhereItIs) {
  narvo::test::writeFile(cofre().file(), "damaged");
  auto s = storage();
  // The damaged file does not change the choice. It is neither moved nor deleted, so its content
  // is still there afterwards.
  EXPECT_TRUE(wait(s->selfTest()));
  EXPECT_EQ(narvo::test::readFile(cofre().file()), "damaged");
  EXPECT_TRUE(keyring->entries.empty());
}

TEST_F(LinuxSecureStorageTest, AStrictReadTellsAnUnreadableVaultFromAMissingEntry) {
  // The real keyring class has no plug-in to answer it here, so its calls fail and the vault is
  // chosen.
  LinuxSecureStorage s(std::make_unique<KeyringSecureStorage>(), cofre());
  EXPECT_EQ(wait(s.readStrict("pin", {})), std::nullopt) << "no vault at all";
  wait(s.write("token", "abc", {}));
  EXPECT_EQ(wait(s.readStrict("pin", {})), std::nullopt);
  EXPECT_EQ(wait(s.readStrict("token", {})), "abc");
  // The choice is already made, so the damage affects only the later reads. read() hides it as a
  // missing entry, while readStrict() throws, so a caller can tell the two apart.
  narvo::test::writeFile(cofre().file(), "damaged");
  EXPECT_EQ(wait(s.read("token", {})), std::nullopt) << "read keeps answering nothing";
  EXPECT_THROW(wait(s.readStrict("token", {})), SecureStoreUnreadable);
  EXPECT_EQ(narvo::test::readFile(cofre().file()), "damaged");
}

TEST_F(LinuxSecureStorageTest, WithoutThePlugInTheVaultServes) {
  LinuxSecureStorage s(std::make_unique<KeyringSecureStorage>(), cofre());
  wait(s.write("token", "abc", {}));
  EXPECT_EQ(StorageAccess::usesKeyring(s), false);
  EXPECT_EQ(cofre().read(), (SecureEntries{{"token", "abc"}}));
  EXPECT_EQ(wait(s.read("token", {})), "abc");
}

TEST_F(LinuxSecureStorageTest, WithoutASupportFolderInstallKeepsThePlugInsImplementation) {
  narvo::test::TempHome home;  // puts XDG_DATA_HOME back afterwards
  narvo::test::writeFile(home.home() / "not-a-folder", "x");
  // The parent of "share" is a regular file, so no folder can be created under it and the vault
  // has no place to go.
  setenv("XDG_DATA_HOME", (home.home() / "not-a-folder" / "share").c_str(), 1);
  wait(installSecureStorage());
  EXPECT_NE(dynamic_cast<KeyringSecureStorage*>(&secureStorage()), nullptr);
  // The installed store is still the plug-in's own, so there is no self-test to run. The call must
  // simply return.
  startSecureStorageSelfTest();  // nothing to start
}

}  // namespace
}  // namespace narvo::core
