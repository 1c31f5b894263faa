// The cloud copy of XtreamProvider's accounts: the id sets kept in the preferences, pushes on
// the cloud chain, and the merge of a pulled list (on the operation chain, so that no add,
// edit or removal runs between its reading of the local list and its save).
#include <algorithm>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue {

using core::Task;

namespace {

// A key that was never stored reads as an empty set, so callers need no separate first-run case,
// and an id stored twice counts once.
IdSet readIdSet(const core::AppPreferences& preferences, const char* key) {
  IdSet ids;
  if (auto list = preferences.getStringList(key))
    for (const std::string& id : *list) ids.insert(id);
  return ids;
}

IdSet idsOf(const std::vector<XtreamAccount>& accounts) {
  IdSet ids;
  for (const XtreamAccount& a : accounts) ids.insert(a.id());
  return ids;
}

}  // namespace

// ---- id sets ------------------------------------------------------------------------------

IdSet XtreamProvider::readTombstones() const { return readIdSet(preferences_, kTombstonesKey); }
IdSet XtreamProvider::readPendingEdits() const { return readIdSet(preferences_, kPendingEditsKey); }
IdSet XtreamProvider::readSyncedIds() const { return readIdSet(preferences_, kSyncedIdsKey); }

void XtreamProvider::writeIdSet(const char* key, const IdSet& ids) {
  // The stored list is read back and compared first, so adding an id that is already there or
  // erasing one that is not causes no write.
  if (readIdSet(preferences_, key) == ids) return;
  preferences_.setStringList(key, std::vector<std::string>(ids.begin(), ids.end()));
}

// The id set helpers from here on read the whole set, change it and write it back without a
// suspension point, so no other coroutine on the same thread can slip in between and lose an id.
void XtreamProvider::addTombstone(const std::string& id) {
  IdSet ids = readTombstones();
  ids.insert(id);
  writeIdSet(kTombstonesKey, ids);
}
void XtreamProvider::removeTombstone(const std::string& id) {
  IdSet ids = readTombstones();
  ids.erase(id);
  writeIdSet(kTombstonesKey, ids);
}
void XtreamProvider::markPendingEdit(const std::string& id) {
  IdSet ids = readPendingEdits();
  ids.insert(id);
  writeIdSet(kPendingEditsKey, ids);
}
// Ids that are not marked are ignored, so a caller may pass a wider set than the one stored.
void XtreamProvider::clearPendingEdits(const IdSet& remove) {
  IdSet ids = readPendingEdits();
  for (const std::string& id : remove) ids.erase(id);
  writeIdSet(kPendingEditsKey, ids);
}
void XtreamProvider::markSynced(const IdSet& add) {
  IdSet ids = readSyncedIds();
  ids.insert(add.begin(), add.end());
  writeIdSet(kSyncedIdsKey, ids);
}
void XtreamProvider::forgetSynced(const IdSet& remove) {
  IdSet ids = readSyncedIds();
  for (const std::string& id : remove) ids.erase(id);
  writeIdSet(kSyncedIdsKey, ids);
}

void XtreamProvider::migrateSyncedMarks() {
  // Marking every local account as synced here would let the first merge delete accounts that
  // were never uploaded: ids become synced only by an accepted push or a pull that holds them.
  if (preferences_.getBool(kSyncedMigrationKey).value_or(false)) return;
  // Just the flag is written. The synced set stays as it is and is filled later through
  // markSynced.
  preferences_.setBool(kSyncedMigrationKey, true);
}

// ---- pushes -------------------------------------------------------------------------------

Task<void> XtreamProvider::push(std::optional<IdSet> only) {
  // The filter is captured by value because the step may run long after the caller's set is gone.
  // pushNow takes it by value too, so its coroutine frame holds its own copy.
  std::function<Task<void>()> step = [this, only] { return pushNow(only); };
  co_await runCloudSerialized(std::move(step));
}

Task<void> XtreamProvider::pushNow(std::optional<IdSet> only) {
  try {
    // A preference that was never set counts as on; it takes a stored false to stop the push.
    if (auto enabled = preferences_.getBool(kSyncAccountsKey); enabled && !*enabled) co_return;
    std::vector<XtreamAccount> accounts;
    // The accounts are read when the step runs, not when push() was called, so a queued push
    // carries the newest local data, and an id removed in the meantime simply drops out of the
    // filter.
    for (const XtreamAccount& a : accounts_)
      if (!only || only->count(a.id())) accounts.push_back(a);
    // A filtered push with nothing left ends here. An unfiltered one goes on even with no
    // accounts, since it still carries the pending edits and the tombstones.
    if (only && accounts.empty()) co_return;
    // The ids and the count are taken before the list is moved into the call. They also fix what
    // was really sent, as accounts_ may change while the push is awaited.
    const IdSet ids = idsOf(accounts);
    const std::size_t count = accounts.size();
    bool accepted = co_await syncService_->pushXtreamAccounts(std::move(accounts), readPendingEdits(), readTombstones());
    core::Logger::info("Push de " + std::to_string(count) + " conta(s) para a nuvem: " +
                           (accepted ? "aceito" : "BLOQUEADO/FALHOU"),
                       "XtreamProvider.push");
    // Acceptance marks the ids as synced but leaves their pending edits in place; those are
    // cleared in mergeFromCloud once the merge confirms them.
    if (accepted) markSynced(ids);
  } catch (...) {
    // The next push tries again.
  }
}

// The id is taken by value because the task is started detached from a loop over a set that can be
// gone before the cloud call ends.
Task<void> XtreamProvider::deleteCloudCopy(std::string id) {
  try {
    bool deleted = co_await syncService_->deleteXtreamAccountInCloud(id);
    if (deleted) removeTombstone(id);
  } catch (...) {
    // The tombstone stays; a later merge deletes the copy.
  }
}

// ---- merge --------------------------------------------------------------------------------

Task<void> XtreamProvider::syncAccountsFromCloud() {
  try {
    // The pull is awaited before anything is queued, so a slow network does not hold up account
    // operations; the merge alone goes on the operation chain.
    std::optional<std::vector<XtreamAccount>> cloud = co_await syncService_->pullXtreamAccounts();
    // No value means no list was obtained and nothing may be concluded from it. An empty list is a
    // real answer and goes on to the merge.
    if (!cloud) co_return;
    // std::function needs a copyable callable, so the list sits behind a shared pointer, and
    // copies of the step share it.
    auto pulled = std::make_shared<std::vector<XtreamAccount>>(std::move(*cloud));
    std::function<Task<void>()> merge = [this, pulled] { return mergeFromCloud(pulled); };
    co_await runSerialized(std::move(merge));
  } catch (...) {
    // A merge that did not happen changes nothing; the next sign-in merges again.
  }
}

Task<void> XtreamProvider::mergeFromCloud(std::shared_ptr<std::vector<XtreamAccount>> pulled) {
  const IdSet tombstones = readTombstones();
  const IdSet pending = readPendingEdits();
  migrateSyncedMarks();
  // Read after the migration step but before markSynced below, so the merge judges by the marks
  // from before this pull. Otherwise each pulled id would already look synced.
  const IdSet synced = readSyncedIds();
  // An empty cloud list leaves the local accounts untouched. The one effect is a push of the ids
  // that localOnlyIdsToPush picks.
  if (pulled->empty()) {
    IdSet ids = localOnlyIdsToPush(accounts_, {}, tombstones, synced);
    if (!ids.empty()) core::detach(push(std::move(ids)), "XtreamProvider.push");
    co_return;
  }
  CloudMergeInput input{*pulled, accounts_, activeAccountId(), tombstones, pending, synced};
  CloudMergeOutcome merged = mergeCloudAccounts(input);
  markSynced(merged.cloudIds);
  for (const std::string& id : merged.tombstonedInCloud) core::detach(deleteCloudCopy(id), "XtreamProvider.deleteCloudCopy");
  // An edit stops being pending when the merge confirms it, or when its account was dropped and
  // there is nothing left to upload.
  IdSet noLongerPending = merged.confirmedEdits;
  noLongerPending.insert(merged.dropped.begin(), merged.dropped.end());
  clearPendingEdits(noLongerPending);
  forgetSynced(merged.dropped);

  // saveAccounts takes no arguments, so the merged state has to be in the members before the call.
  // These copies are what a failed save puts back.
  std::vector<XtreamAccount> previous = accounts_;
  std::optional<XtreamAccount> previousActive = activeAccount_;
  accounts_ = std::move(merged.accounts);
  // The active account is a copy of a list entry, so it is looked up again after the list was
  // replaced. It stays empty if the merge names no active id or the id is not found.
  activeAccount_.reset();
  if (merged.activeId)
    if (const XtreamAccount* active = findAccount(*merged.activeId)) activeAccount_ = *active;
  const bool saved = co_await saveAccounts();
  if (!saved) {
    core::Logger::error("Falha ao persistir merged accounts — revertendo RAM para snapshot anterior",
                        "XtreamProvider.syncAccountsFromCloud");
    accounts_ = std::move(previous);
    activeAccount_ = std::move(previousActive);
    notifyChanged();
    co_return;
  }
  // Pushes start after the save succeeded, because pushNow reads accounts_ and must not upload a
  // state that was just rolled back.
  if (!merged.pushOnly.empty()) core::detach(push(merged.pushOnly), "XtreamProvider.push");
  if (merged.pushAll) core::detach(push(), "XtreamProvider.push");
  notifyChanged();
}

Task<void> XtreamProvider::runCloudSync() {
  if (disposed_) co_return;
  accountsSyncing_ = true;
  notifyChanged();
  // The exception is held back so that the syncing flag is cleared and listeners are told before
  // it reaches the caller. accountsSynced_ is set on failure too: it says that the attempt ended,
  // not that it worked.
  std::exception_ptr failure;
  try {
    co_await syncAccountsFromCloud();
  } catch (...) {
    failure = std::current_exception();
  }
  // Checked a second time because the provider may be disposed while the sync is awaited; after
  // that neither the flags nor the listeners may be touched.
  if (disposed_) co_return;
  accountsSyncing_ = false;
  accountsSynced_ = true;
  notifyChanged();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace narvo::catalogue
