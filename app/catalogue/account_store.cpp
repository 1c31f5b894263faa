/*
 * Loads the account list from the secure store, repairs or migrates it where needed, and writes it
 * back with a check by re-reading. The work is done by free coroutines that share one State
 * through a shared_ptr, so they can finish after the store object is gone. Saves pass through a
 * queue with one runner and at most one waiting batch. Loading decides whether saves are refused,
 * and its own corrections go through the same queue, so it has to come before the first save.
 */
#include "app/catalogue/account_store.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/catalogue/text_rules.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/reporting/analytics_service.hpp"

namespace narvo::catalogue {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kLoadContext = "XtreamProvider.loadAccounts";
constexpr const char* kSaveContext = "XtreamProvider._saveAccounts";

std::string encodeAccounts(const std::vector<XtreamAccount>& accounts) {
  Json list = Json::array();
  for (const auto& account : accounts) list.push_back(account.toJson());
  return list.dump();
}

// Separates an unreadable text (readable false) from a list that is merely empty. Skipped entries
// are counted, so the caller knows the text holds more than accounts does.
struct DecodedList {
  bool readable = false;
  std::vector<XtreamAccount> accounts;
  std::size_t skipped = 0;
};

// Reads what it can. Log lines name positions and fields, never what the text holds: it
// carries user names and passwords.
DecodedList decodeAccounts(const std::string& text) {
  DecodedList out;
  Json json;
  try {
    json = Json::parse(text);
  } catch (const std::exception&) {
    return out;
  }
  // A JSON null counts as an empty list, so later saves stay allowed; an object, number or string
  // is unreadable.
  if (json.is_null()) {
    out.readable = true;
    return out;
  }
  if (!json.is_array()) return out;
  out.readable = true;
  for (std::size_t i = 0; i < json.size(); ++i) {
    try {
      auto fields = XtreamAccount::fromJson(json[i]).fields();
      // The outcome of the last check is not carried over a restart; the expiry date is.
      fields.isExpired = false;
      fields.status.reset();
      out.accounts.emplace_back(std::move(fields));
    } catch (const core::FormatError& error) {
      ++out.skipped;
      core::Logger::error("Conta na posicao " + std::to_string(i + 1) + " ignorada: " + error.message(), kLoadContext);
    }
  }
  return out;
}

}  // namespace

struct AccountStore::State {
  // The batch that waits while another is being written. Its waiters all get the result of the one
  // write made for them.
  struct Pending {
    CurrentAccounts accounts;
    std::vector<core::Completer<bool>> waiters;
  };

  CurrentAccounts currentAccounts;
  core::AppPreferences* preferences;
  StorageAccess storage;
  // Set by load() and not cleared afterwards: from then on writeAccounts() returns false before
  // touching the store.
  bool refused = false;
  bool saving = false;
  std::optional<Pending> pending;
};

namespace {

using State = AccountStore::State;

Task<void> removeLegacyCopies(std::shared_ptr<State> state) {
  core::AppPreferences& preferences = *state->preferences;
  // With neither key present there is nothing to remove, and the flush is spared on ordinary
  // saves.
  if (!preferences.containsKey(kLegacyAccountsKey) && !preferences.containsKey(kLegacyActiveAccountKey)) co_return;
  preferences.remove(kLegacyAccountsKey);
  preferences.remove(kLegacyActiveAccountKey);
  // The plain copy holds passwords: it leaves the disk now, not with some later change.
  co_await state->preferences->flush();
}

Task<bool> writeAccounts(std::shared_ptr<State> state, std::vector<XtreamAccount> accounts) {
  core::AnalyticsService::instance().recordAccountCount(static_cast<std::int64_t>(accounts.size()));
  if (state->refused) {
    core::Logger::error("Contas nao gravadas: a lista guardada nao pode ser lida e fica como esta", kSaveContext);
    co_return false;
  }
  std::string written;
  std::optional<std::string> readBack;
  try {
    written = encodeAccounts(accounts);
    co_await state->storage().write(kAccountsKey, written, core::sharedSecureOptions());
    readBack = co_await state->storage().read(kAccountsKey, core::sharedSecureOptions());
  } catch (...) {
    core::Logger::error("Erro ao salvar contas", kSaveContext, std::current_exception());
    co_return false;
  }
  // A missing value also differs from the written text, so an empty read counts as a failure. The
  // log gives lengths only, because the text holds passwords.
  if (readBack != written) {
    core::Logger::error("Gravacao das contas nao confirmou na releitura (gravado " +
                            std::to_string(characterCount(written)) + " bytes, lido " +
                            std::to_string(readBack ? characterCount(*readBack) : 0) + ")",
                        kSaveContext);
    co_return false;
  }
  // Only after the re-read has matched: removing the legacy copy earlier could lose the sole good
  // list if the write failed.
  co_await removeLegacyCopies(state);
  co_return true;
}

Task<void> runSaves(std::shared_ptr<State> state) {
  while (state->pending) {
    // The batch is taken out before the write suspends, so requests made meanwhile form a new one.
    // If B and C ask while A is being written, a single second write serves both.
    State::Pending batch = std::move(*state->pending);
    state->pending.reset();
    bool saved = false;
    try {
      // The list is fetched here, when the turn comes, so changes made while the batch was waiting
      // are included.
      std::vector<XtreamAccount> accounts = batch.accounts();
      saved = co_await writeAccounts(state, std::move(accounts));
    } catch (...) {
      core::Logger::error("Erro ao salvar contas", kSaveContext, std::current_exception());
    }
    for (auto& waiter : batch.waiters) waiter.complete(saved);
  }
  // Nothing suspends between the failed loop test and this line, so on the main thread no request
  // can slip in between and be left without a runner.
  state->saving = false;
}

Task<bool> queueSave(std::shared_ptr<State> state, AccountStore::CurrentAccounts accounts) {
  core::Completer<bool> done;
  Task<bool> result = done.task();
  if (!state->pending) state->pending.emplace();
  // A later request replaces the function of an earlier one in the same batch, while the earlier
  // waiter stays and shares the result.
  state->pending->accounts = std::move(accounts);
  state->pending->waiters.push_back(std::move(done));
  if (!state->saving) {
    // Set before the runner starts, because the runner clears it when done; set afterwards, it
    // could stay true with nothing running, and later saves would wait forever.
    state->saving = true;
    detach(runSaves(state), kSaveContext);
  }
  return result;
}

// Copies a stored text that could not be read whole, so that no later save or erase loses it.
// True when the copy was read back unchanged.
Task<bool> keepBackup(std::shared_ptr<State> state, std::string raw) {
  try {
    co_await state->storage().write(kAccountsBackupKey, raw, core::sharedSecureOptions());
    std::optional<std::string> readBack = co_await state->storage().read(kAccountsBackupKey, core::sharedSecureOptions());
    if (readBack == raw) co_return true;
    core::Logger::error("Copia da lista de contas danificada nao confirmou na releitura", kLoadContext);
  } catch (...) {
    core::Logger::error("Erro ao guardar a copia da lista de contas danificada", kLoadContext, std::current_exception());
  }
  co_return false;
}

Task<LoadedAccounts> load(std::shared_ptr<State> state) {
  LoadedAccounts result;
  std::optional<std::string> stored;
  try {
    stored = co_await state->storage().read(kAccountsKey, core::sharedSecureOptions());
  } catch (...) {
    core::Logger::error("Erro ao carregar contas", kLoadContext, std::current_exception());
    // The store may still hold a list that was not seen, so nothing may be written over it.
    state->refused = true;
    result.problem = LoadedAccounts::Problem::storeError;
    co_return result;
  }
  // The legacy copy counts only when the secure store has no value, so an old list cannot replace
  // a newer one. With neither present, the result is empty, without a problem, and saves stay
  // allowed.
  const bool migrationDue = !stored && state->preferences->containsKey(kLegacyAccountsKey);
  if (migrationDue) stored = state->preferences->getString(kLegacyAccountsKey);
  if (!stored) co_return result;

  DecodedList decoded = decodeAccounts(*stored);
  if (!decoded.readable) {
    core::Logger::error(std::string("Lista de contas ilegivel em \"") +
                            (migrationDue ? kLegacyAccountsKey : kAccountsKey) + "\"; nada sera gravado sobre ela",
                        kLoadContext);
    // Refused before the copy is awaited, so a save asked for during that wait cannot overwrite
    // the text.
    state->refused = true;
    result.problem = LoadedAccounts::Problem::unreadable;
    result.backupKept = co_await keepBackup(state, *stored);
    co_return result;
  }
  result.accounts = std::move(decoded.accounts);
  result.skippedAccounts = decoded.skipped;
  if (decoded.skipped > 0) {
    result.problem = LoadedAccounts::Problem::accountsSkipped;
    // The copy must come before the save further down, which replaces the stored text with the
    // readable accounts only. With three stored and the second malformed, two are loaded, one is
    // counted as skipped and the copy holds all three.
    result.backupKept = co_await keepBackup(state, *stored);
    // Without the copy the skipped accounts live only in the stored text.
    if (!result.backupKept) state->refused = true;
  }

  const bool corrected = normalizeAvatarIndexes(result.accounts);
  if (corrected || migrationDue) {
    // The owner receives the accounts only when this load returns, so the save gets its own copy
    // of them; the owner's function could still give a list without them.
    auto loaded = [accounts = result.accounts] { return accounts; };
    // The result is not reported to the caller. After a failed migration the legacy copy is still
    // in the preferences.
    co_await queueSave(state, std::move(loaded));
  } else if (result.problem == LoadedAccounts::Problem::none) {
    // A removal after an earlier migration that never reached the disk.
    co_await removeLegacyCopies(state);
  }
  co_return result;
}

}  // namespace

bool normalizeAvatarIndexes(std::vector<XtreamAccount>& accounts) {
  bool changed = false;
  for (auto& account : accounts) {
    const std::int64_t index = account.avatarIndex();
    // Negative values are handled apart because % keeps the sign in C++. An index equal to
    // kAvatarCount becomes 0, and one already in range is left untouched.
    const std::int64_t normalized = index < 0 ? 0 : index % kAvatarCount;
    if (normalized == index) continue;
    auto fields = account.fields();
    fields.avatarIndex = normalized;
    account = XtreamAccount(std::move(fields));
    changed = true;
  }
  return changed;
}

AccountStore::AccountStore(CurrentAccounts currentAccounts, core::AppPreferences& preferences, StorageAccess storage)
    : state_(std::make_shared<State>()) {
  state_->currentAccounts = std::move(currentAccounts);
  state_->preferences = &preferences;
  state_->storage = storage ? std::move(storage) : StorageAccess([]() -> core::SecureStorage& { return core::secureStorage(); });
}

AccountStore::~AccountStore() = default;

Task<LoadedAccounts> AccountStore::loadAccounts() { return load(state_); }

// The owner's function is copied into the batch and may be called after the store is destroyed, so
// what it refers to must live until the save ends.
Task<bool> AccountStore::saveAccounts() { return queueSave(state_, state_->currentAccounts); }

bool AccountStore::savesRefused() const { return state_->refused; }

}  // namespace narvo::catalogue
