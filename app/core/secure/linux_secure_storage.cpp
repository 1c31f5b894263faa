#include "app/core/secure/linux_secure_storage.hpp"

#include <mutex>

#include "app/core/async/with_timeout.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::core {

namespace {

// The vault file, used on the I/O pool; the lock keeps each read-modify-write whole.
struct VaultFile {
  explicit VaultFile(Cofre c) : cofre(std::move(c)) {}
  Cofre cofre;
  std::mutex mutex;
};

Cofre::Contents loadVault(std::shared_ptr<VaultFile> v) {
  std::lock_guard lock(v->mutex);
  return v->cofre.load();
}

bool vaultExists(std::shared_ptr<VaultFile> v) {
  std::lock_guard lock(v->mutex);
  return v->cofre.exists();
}

void deleteVault(std::shared_ptr<VaultFile> v) {
  std::lock_guard lock(v->mutex);
  v->cofre.deleteFile();
}

SecureEntries readVault(std::shared_ptr<VaultFile> v) {
  std::lock_guard lock(v->mutex);
  return v->cofre.read();
}

// value: the new one, or none to remove the key.
void changeVault(std::shared_ptr<VaultFile> v, std::string key, std::optional<std::string> value) {
  std::lock_guard lock(v->mutex);
  SecureEntries entries = v->cofre.read();
  if (value) {
    entries[key] = std::move(*value);
  } else {
    entries.erase(key);
  }
  v->cofre.write(entries);
}

}  // namespace

struct LinuxSecureStorage::State {
  std::unique_ptr<SecureStorage> keyring;
  std::shared_ptr<VaultFile> vault;
  Duration stepLimit;
  Clock* clock;
  std::optional<Task<bool>> selfTest;
  std::optional<bool> decided;

  // Completes when the last vault operation asked for is done: they run in the order asked.
  Task<void> vaultTail = Task<void>::fromValue();

  Clock& clockToUse() const { return clock ? *clock : defaultClock(); }
};

namespace {

using State = LinuxSecureStorage::State;

// One vault operation's place in line: wait for `previous`; leaving the scope, however it is
// left, lets the next one go.
class VaultTurn {
 public:
  explicit VaultTurn(State& s) : previous(s.vaultTail) { s.vaultTail = done_.task(); }
  ~VaultTurn() { done_.complete(); }
  VaultTurn(const VaultTurn&) = delete;
  VaultTurn& operator=(const VaultTurn&) = delete;

  Task<void> previous;

 private:
  Completer<void> done_;
};

template <class T>
Task<T> limited(Task<T> step, const State& s, std::string what) {
  return withTimeout(std::move(step), s.stepLimit, "keyring did not answer " + what + " in time", s.clockToUse());
}

// A time-limited write per entry: a keyring that stops answering ends the move like an error.
Task<void> migrateCofre(std::shared_ptr<State> s) {
  VaultTurn turn(*s);
  co_await turn.previous;
  Cofre::Contents contents = co_await runBlockingIo(loadVault, s->vault);
  if (contents.state == Cofre::State::unreadable) {
    // Left in place: it may open again (the machine id came back) in a later run.
    Logger::warning("Cofre ilegível não foi levado ao chaveiro", "LinuxSecureStorage.migrateCofre",
                    LoggedError(contents.problem));
    co_return;
  }
  try {
    const SecureOptions none;
    for (const auto& [key, value] : contents.entries) {
      co_await limited(s->keyring->write(key, value, none), *s, "a write");
    }
    co_await runBlockingIo(deleteVault, s->vault);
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
    co_await limited(s->keyring->remove(kSelfTestKey, none), *s, "the test delete");
    if (back != std::optional<std::string>(kSelfTestValue)) co_return false;
  } catch (...) {
    co_return false;
  }
  bool vaultLeft = false;
  {
    VaultTurn turn(*s);
    co_await turn.previous;
    vaultLeft = co_await runBlockingIo(vaultExists, s->vault);
  }
  if (vaultLeft) co_await migrateCofre(s);
  co_return true;
}

Task<bool> decide(std::shared_ptr<State> s) {
  bool keyring = co_await runSelfTest(s);
  s->decided = keyring;
  co_return keyring;
}

Task<bool> selfTestOf(const std::shared_ptr<State>& s) {
  if (!s->selfTest) s->selfTest = decide(s);
  return *s->selfTest;
}

Task<std::optional<std::string>> readVia(std::shared_ptr<State> s, std::string key, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) co_return co_await s->keyring->read(std::move(key), std::move(options));
  VaultTurn turn(*s);
  co_await turn.previous;
  SecureEntries entries = co_await runBlockingIo(readVault, s->vault);
  auto found = entries.find(key);
  if (found == entries.end()) co_return std::nullopt;
  co_return found->second;
}

Task<void> writeVia(std::shared_ptr<State> s, std::string key, std::string value, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) {
    co_await s->keyring->write(std::move(key), std::move(value), std::move(options));
    co_return;
  }
  VaultTurn turn(*s);
  co_await turn.previous;
  co_await runBlockingIo(changeVault, s->vault, std::move(key), std::optional<std::string>(std::move(value)));
}

Task<void> removeVia(std::shared_ptr<State> s, std::string key, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) {
    co_await s->keyring->remove(std::move(key), std::move(options));
    co_return;
  }
  VaultTurn turn(*s);
  co_await turn.previous;
  co_await runBlockingIo(changeVault, s->vault, std::move(key), std::optional<std::string>());
}

Task<SecureEntries> readAllVia(std::shared_ptr<State> s, SecureOptions options) {
  const bool keyring = co_await selfTestOf(s);
  if (keyring) co_return co_await s->keyring->readAll(std::move(options));
  VaultTurn turn(*s);
  co_await turn.previous;
  co_return co_await runBlockingIo(readVault, s->vault);
}

}  // namespace

LinuxSecureStorage::LinuxSecureStorage(std::unique_ptr<SecureStorage> keyring, Cofre cofre, Duration stepLimit,
                                       Clock* clock)
    : state_(std::make_shared<State>(State{std::move(keyring), std::make_shared<VaultFile>(std::move(cofre)), stepLimit, clock, std::nullopt, std::nullopt})) {}

LinuxSecureStorage::~LinuxSecureStorage() = default;

Task<std::optional<std::string>> LinuxSecureStorage::read(std::string key, SecureOptions options) {
  return readVia(state_, std::move(key), std::move(options));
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
