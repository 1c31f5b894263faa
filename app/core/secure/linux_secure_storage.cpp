/*
 * Routes secure-store calls to the keyring or to the vault file, according to one self-test per
 * object. Each storage method passes the shared state to a free coroutine, which first awaits the
 * self-test and then uses the chosen back end. The coroutines take the state as a shared_ptr by
 * value, so a suspended one keeps it alive after the object is gone. Only the self-test and the
 * move of the vault's entries run under the step limit; later keyring calls have none here.
 */
#include "app/core/secure/linux_secure_storage.hpp"

#include "app/core/async/with_timeout.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::core {

struct LinuxSecureStorage::State {
  std::unique_ptr<SecureStorage> keyring;
  Cofre cofre;
  Duration stepLimit;
  Clock* clock;
  // Empty until someone first needs the outcome; from then on it holds the one task that all
  // callers await.
  std::optional<Task<bool>> selfTest;
  // Set when the self-test has finished, so the outcome can be asked for without waiting.
  std::optional<bool> decided;

  Clock& clockToUse() const { return clock ? *clock : defaultClock(); }
};

namespace {

using State = LinuxSecureStorage::State;

// Puts the object's step limit around one keyring call. `what` completes the error text: "a write"
// gives "keyring did not answer a write in time".
template <class T>
Task<T> limited(Task<T> step, const State& s, std::string what) {
  return withTimeout(std::move(step), s.stepLimit, "keyring did not answer " + what + " in time", s.clockToUse());
}

// A time-limited write per entry: a keyring that stops answering ends the move like an error.
Task<void> migrateCofre(std::shared_ptr<State> s) {
  // load reports the file's state along with its entries. Without the check that follows, an
  // unreadable vault could pass for an empty one and be deleted with nothing moved.
  Cofre::Contents contents = s->cofre.load();
  if (contents.state == Cofre::State::unreadable) {
    // Left in place: it may open again (the machine id came back) in a later run.
    Logger::warning("Cofre ilegível não foi levado ao chaveiro", "LinuxSecureStorage.migrateCofre",
                    LoggedError(contents.problem));
    co_return;
  }
  try {
    const SecureOptions none;
    // A retry starts from the whole vault again: if the third of five writes fails, the next run
    // writes all five.
    for (const auto& [key, value] : contents.entries) {
      co_await limited(s->keyring->write(key, value, none), *s, "a write");
    }
    // Reached only after every write has succeeded, because a failed or late one leaves the loop
    // by exception. Deleting earlier could lose entries that are held nowhere else.
    s->cofre.deleteFile();
  } catch (...) {
    // The entries written so far stay in the keyring and the file stays too; the next run
    // tries again.
  }
}

Task<bool> runSelfTest(std::shared_ptr<State> s) {
  try {
    const SecureOptions none;
    co_await limited(s->keyring->write(kSelfTestKey, kSelfTestValue, none), *s, "the test write");
    std::optional<std::string> back = co_await limited(s->keyring->read(kSelfTestKey, none), *s, "the test read");
    // The delete comes before the comparison, so the test entry is removed even when another value
    // was read back.
    co_await limited(s->keyring->remove(kSelfTestKey, none), *s, "the test delete");
    if (back != std::optional<std::string>(kSelfTestValue)) co_return false;
  } catch (...) {
    co_return false;
  }
  // Awaited before the test reports success, so no operation of this object goes to the keyring
  // until the move has ended. migrateCofre swallows its write errors, so a broken-off move does
  // not change the answer.
  if (s->cofre.exists()) co_await migrateCofre(s);
  co_return true;
}

Task<bool> decide(std::shared_ptr<State> s) {
  bool keyring = co_await runSelfTest(s);
  // Stored before the task completes, so code resumed by the outcome already finds usesKeyring()
  // set.
  s->decided = keyring;
  co_return keyring;
}

Task<bool> selfTestOf(const std::shared_ptr<State>& s) {
  // Calls that arrive while the test is running get the same task: two early reads cause one test
  // write, not two. There is no lock; the check relies on the main-thread rule.
  if (!s->selfTest) s->selfTest = decide(s);
  return *s->selfTest;
}

Task<std::optional<std::string>> readVia(std::shared_ptr<State> s, std::string key, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) co_return co_await s->keyring->read(std::move(key), std::move(options));
  SecureEntries entries = s->cofre.read();
  auto found = entries.find(key);
  if (found == entries.end()) co_return std::nullopt;
  co_return found->second;
}

Task<std::optional<std::string>> readStrictVia(std::shared_ptr<State> s, std::string key, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) co_return co_await s->keyring->read(std::move(key), std::move(options));
  // load keeps the file's state, which tells an unreadable vault from one without the key. readVia
  // uses read and answers nullopt in both cases.
  Cofre::Contents contents = s->cofre.load();
  if (contents.state == Cofre::State::unreadable) throw SecureStoreUnreadable("the vault cannot be read: " + contents.problem);
  auto found = contents.entries.find(key);
  if (found == contents.entries.end()) co_return std::nullopt;
  co_return found->second;
}

// The read-modify-write of the vault runs without a suspension, so two writers cannot interleave.
Task<void> writeVia(std::shared_ptr<State> s, std::string key, std::string value, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) {
    co_await s->keyring->write(std::move(key), std::move(value), std::move(options));
    co_return;
  }
  // The vault is written as a full set of entries, so the others are read first and written back
  // with the changed one.
  SecureEntries entries = s->cofre.read();
  entries[key] = std::move(value);
  s->cofre.write(entries);
}

Task<void> removeVia(std::shared_ptr<State> s, std::string key, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) {
    co_await s->keyring->remove(std::move(key), std::move(options));
    co_return;
  }
  SecureEntries entries = s->cofre.read();
  // Erasing an absent key changes nothing in the map, but the file is still rewritten.
  entries.erase(key);
  s->cofre.write(entries);
}

Task<SecureEntries> readAllVia(std::shared_ptr<State> s, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) co_return co_await s->keyring->readAll(std::move(options));
  co_return s->cofre.read();
}

}  // namespace

LinuxSecureStorage::LinuxSecureStorage(std::unique_ptr<SecureStorage> keyring, Cofre cofre, Duration stepLimit,
                                       Clock* clock)
    : state_(std::make_shared<State>(State{std::move(keyring), std::move(cofre), stepLimit, clock, std::nullopt, std::nullopt})) {}

LinuxSecureStorage::~LinuxSecureStorage() = default;

Task<std::optional<std::string>> LinuxSecureStorage::read(std::string key, SecureOptions options) {
  return readVia(state_, std::move(key), std::move(options));
}

Task<std::optional<std::string>> LinuxSecureStorage::readStrict(std::string key, SecureOptions options) {
  return readStrictVia(state_, std::move(key), std::move(options));
}

Task<void> LinuxSecureStorage::write(std::string key, std::string value, SecureOptions options) {
  return writeVia(state_, std::move(key), std::move(value), std::move(options));
}

Task<void> LinuxSecureStorage::remove(std::string key, SecureOptions options) {
  return removeVia(state_, std::move(key), std::move(options));
}

Task<SecureEntries> LinuxSecureStorage::readAll(SecureOptions options) {
  return readAllVia(state_, std::move(options));
}

Task<bool> LinuxSecureStorage::selfTest() { return selfTestOf(state_); }

std::optional<bool> LinuxSecureStorage::usesKeyring() const { return state_->decided; }

}  // namespace narvo::core
