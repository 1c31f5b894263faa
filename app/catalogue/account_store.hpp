#pragma once
// AccountStore: where XtreamProvider keeps its account list between runs. The list is one JSON
// array of local forms in the secure store ("xtream_accounts_v2"); older versions kept a plain
// copy in the preferences ("xtream_accounts"), which the first load moves into the secure store
// and removes.
//
// A stored text that cannot be read whole is never lost: its raw text is copied under
// "xtream_accounts_v2.ilegivel" first, readable accounts are kept and the others skipped, and
// when the list itself could not be read nothing is ever saved over it in this run.
//
// Saves run one after the other; a save asked for while one runs waits for it and then writes
// the list as the owner holds it at that moment (callers asking meanwhile share that save). So
// a false result always means the store does not hold what was written.
//
// Main thread only. The store may be destroyed while a load or save runs: they keep what they
// need alive (the preferences and the secure store must outlive them).
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "app/catalogue/xtream_account.hpp"
#include "app/core/async/task.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue {

namespace test {
struct AccountStoreTestAccess;
}

using core::Task;

inline constexpr const char* kAccountsKey = "xtream_accounts_v2";
inline constexpr const char* kAccountsBackupKey = "xtream_accounts_v2.ilegivel";
inline constexpr const char* kLegacyAccountsKey = "xtream_accounts";
inline constexpr const char* kLegacyActiveAccountKey = "xtream_active_account";

// Every index below 0 becomes 0, every other one its remainder modulo kAvatarCount. True when
// one changed.
bool normalizeAvatarIndexes(std::vector<XtreamAccount>& accounts);

struct LoadedAccounts {
  enum class Problem {
    none,
    accountsSkipped,  // some stored accounts could not be read and were left out
    unreadable,       // the stored text is no list; no account loaded, saves refused
    storeError,       // the secure store failed to answer; no account loaded, saves refused
  };
  std::vector<XtreamAccount> accounts;  // flags of the last check cleared, avatars normalised
  Problem problem = Problem::none;
  std::size_t skippedAccounts = 0;
  bool backupKept = false;  // the damaged text is under kAccountsBackupKey
};

class AccountStore {
 public:
  // The owner's list as it is now; called when a save's turn comes.
  using CurrentAccounts = std::function<std::vector<XtreamAccount>()>;
  using StorageAccess = std::function<core::SecureStorage&()>;

  // storage defaults to core::secureStorage(), looked up at every use.
  AccountStore(CurrentAccounts currentAccounts, core::AppPreferences& preferences, StorageAccess storage = {});
  ~AccountStore();

  // Reads the stored list (moving the legacy copy in, removing a legacy copy left behind by a
  // removal that did not reach the disk, saving when avatar indexes were corrected). Call once,
  // before any save. Never fails: problems are logged, without account data, and reported.
  Task<LoadedAccounts> loadAccounts();

  // Writes the owner's current list and reads it back: true when the store holds exactly what
  // was written; then the legacy preferences are removed (and flushed to disk). False after
  // any failure (logged) and while saves are refused. Never fails.
  Task<bool> saveAccounts();

  struct State;

 private:
  friend struct test::AccountStoreTestAccess;

  // Set when the stored list could not be read (or its damaged text could not be kept).
  bool savesRefused() const;

  std::shared_ptr<State> state_;
};

}  // namespace narvo::catalogue
