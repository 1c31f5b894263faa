/*
 * Loads the preferences file on a worker, then serves it from memory and writes it back after
 * changes. Each setter changes the store and calls afterChange, which starts saveLoop unless one
 * is already running. The loop hands snapshots to the I/O pool until the store is no longer dirty
 * or a save fails, then wakes whoever waits in flush. The saving_ flag ties these together: it
 * keeps a single loop alive and tells flush whether there is anything to wait for.
 */
#include "app/core/storage/app_preferences.hpp"

#include "app/core/async/completer.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/storage/preferences_file.hpp"

namespace narvo::core {

namespace {
void logLoad(const PreferencesLoadResult& result, const std::filesystem::path& file) {
  switch (result.status) {
    case PreferencesLoadStatus::loaded:
    case PreferencesLoadStatus::missing:
      return;
    case PreferencesLoadStatus::partial:
      Logger::warning("Preferências com entradas inválidas ignoradas: " + result.detail, "AppPreferences.open");
      return;
    case PreferencesLoadStatus::keptAside:
      Logger::warning("Arquivo de preferências corrompido guardado em " + result.keptAsidePath->string() + ": " +
                          result.detail,
                      "AppPreferences.open");
      return;
    case PreferencesLoadStatus::corrupt:
      Logger::warning("Arquivo de preferências corrompido ignorado (" + file.string() + "): " + result.detail,
                      "AppPreferences.open");
      return;
  }
}

void saveSnapshot(std::filesystem::path file, std::shared_ptr<const PreferenceEntries> entries) {
  savePreferencesFile(file, *entries);
}
}  // namespace

AppPreferences::AppPreferences(std::filesystem::path file, PreferencesStore store)
    : file_(std::move(file)), store_(std::move(store)) {}

Task<std::shared_ptr<AppPreferences>> openShared(std::filesystem::path file) {
  PreferencesLoadResult result = co_await runBlockingIo(loadPreferencesFile, file);
  logLoad(result, file);
  auto prefs = std::make_shared<AppPreferences>(file, PreferencesStore(std::move(result.entries)));
  // A weak reference, so the object does not keep itself alive. Without this line afterChange
  // finds no owner and never saves.
  prefs->self_ = prefs;
  co_return prefs;
}

Task<std::shared_ptr<AppPreferences>> AppPreferences::open(std::filesystem::path file) {
  return openShared(std::move(file));
}

namespace {
Task<AppPreferences*> openProcessInstance() {
  auto folder = ensureApplicationSupportDirectory();
  // Kept for the whole run: every subsystem reads it until exit.
  static std::shared_ptr<AppPreferences> keeper;
  keeper = co_await openShared(folder / kPreferencesFileName);
  co_return keeper.get();
}
}  // namespace

Task<AppPreferences*> AppPreferences::instance() {
  // Initialised once per process, so the file is loaded once and later callers get the same task,
  // finished or not.
  static Task<AppPreferences*> shared = openProcessInstance();
  return shared;
}

void AppPreferences::setBool(const std::string& key, bool value) { store_.setBool(key, value); afterChange(); }
void AppPreferences::setInt(const std::string& key, std::int64_t value) { store_.setInt(key, value); afterChange(); }
void AppPreferences::setDouble(const std::string& key, double value) { store_.setDouble(key, value); afterChange(); }
void AppPreferences::setString(const std::string& key, std::string value) {
  store_.setString(key, std::move(value));
  afterChange();
}
void AppPreferences::setStringList(const std::string& key, StringList value) {
  store_.setStringList(key, std::move(value));
  afterChange();
}
void AppPreferences::remove(const std::string& key) { store_.remove(key); afterChange(); }
void AppPreferences::clear() { store_.clear(); afterChange(); }

void AppPreferences::afterChange() {
  // A running loop checks isDirty again after each successful save, so it picks this change up
  // itself. After a failed save the store is still dirty, and even a setter that changed nothing
  // starts a new attempt.
  if (!store_.isDirty() || saving_) return;
  auto self = self_.lock();
  if (!self) return;
  saving_ = true;
  detach(saveLoop(std::move(self)), "AppPreferences.save");
}

// Holding self by shared_ptr keeps the object alive until the last save ends, even if its owner
// lets go earlier.
Task<void> AppPreferences::saveLoop(std::shared_ptr<AppPreferences> self) {
  while (self->store_.isDirty()) {
    PreferencesSnapshot snapshot = self->store_.snapshot();
    const std::uint64_t changeCount = snapshot.changeCount;
    // Taken before the entries are moved into the job; later it is only compared, never
    // dereferenced.
    const PreferenceEntries* lent = snapshot.entries.get();
    bool saved = false;
    try {
      // The job holds this reference: entries replaced meanwhile are freed on the worker.
      co_await runBlockingIo(saveSnapshot, self->file_, std::move(snapshot.entries));
      saved = true;
    } catch (const std::exception& e) {
      Logger::warning("Falha ao salvar as preferências", "AppPreferences.save", LoggedError(e));
    }
    // Done after a failure too; otherwise the next change would copy the whole map for a reader
    // that is gone.
    self->store_.releaseSnapshot(lent);
    if (!saved) break;  // the next change tries again
    // Marks only what the snapshot held. If it was taken at change 5 and two more changes came
    // during the write, 5 is recorded as saved while the store stands at 7, and the loop goes
    // round again.
    self->store_.markSaved(changeCount);
  }
  self->saving_ = false;
  // The list is emptied and saving_ cleared before anyone is woken, so a waiter that changes a
  // setting or calls flush again starts afresh and does not touch the list being walked.
  auto waiters = std::move(self->waiters_);
  self->waiters_.clear();
  for (auto& w : waiters) w.complete();
}

Task<void> AppPreferences::flush() {
  // With no loop running there is nothing to wait for, even when the last save failed and left the
  // store dirty.
  if (!saving_) co_return;
  Completer<void> done;
  waiters_.push_back(done);
  co_await done.task();
}

}  // namespace narvo::core
