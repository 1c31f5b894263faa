/*
 * Reconciles the local and the cloud list of server accounts and carries changes to the backend.
 * Records are matched by id first and by identity key second, so one source stored under two ids
 * ends as one account. The merge sends nothing itself: the ids to push, drop or delete come back
 * in its outcome for the caller to act on. The service methods check for a session before a
 * request and turn an exception from it into an ordinary answer. A push also reads the cloud list
 * before it writes, because what it creates or re-sends depends on that list.
 */
#include "app/catalogue/sync_service.hpp"

#include <algorithm>
#include <map>

#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/server_address.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/api/token_refresher.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue {

using core::Task;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

constexpr const char* kContext = "SyncService";

// Adds the tag once: a message that already carries it passes through unchanged.
std::string tagged(std::string message) {
  if (message == "[SyncService]" || message.starts_with("[SyncService] ")) return message;
  return "[SyncService] " + message;
}
void logInfo(std::string message) { core::Logger::info(tagged(std::move(message)), kContext); }
void logError(std::string message, core::LoggedError error = {}) {
  core::Logger::error(tagged(std::move(message)), kContext, std::move(error));
}

// A missing member and one that is not text both read as "", so callers need no separate type
// check.
std::string textMember(const EncodableMap& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->second.is<std::string>()) return {};
  return it->second.asString();
}

// Keeps "absent" apart from "present but empty", which textMember cannot do; the choice between
// the two profile name spellings depends on it.
std::optional<std::string> optionalTextMember(const EncodableMap& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->second.is<std::string>()) return std::nullopt;
  return it->second.asString();
}

// The body of an edit: the upload body without its creation date.
nlohmann::ordered_json editBody(const XtreamAccount& account) {
  nlohmann::ordered_json body = account.toCloudJson();
  body.erase("created_at");
  return body;
}

// The first entry of the list with the account's id holds its address and user name.
bool cloudListHasValues(const engine::EncodableList& list, const XtreamAccount& account) {
  // The account's address is normalised before the comparison, while the entry's text is taken as
  // received.
  const std::string url = normalizeServerUrl(account.url());
  for (const EncodableValue& item : list) {
    if (!item.is<EncodableMap>() || cloudEntryId(item.asMap()) != account.id()) continue;
    const EncodableMap& entry = item.asMap();
    return textMember(entry, "url") == url && textMember(entry, "username") == account.username();
  }
  return false;
}

bool hasEntryWithId(const engine::EncodableList& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(),
                     [&](const EncodableValue& v) { return v.is<EncodableMap>() && cloudEntryId(v.asMap()) == id; });
}

}  // namespace

// ---- identity and merge -------------------------------------------------------------------

std::string accountIdentityKey(const AccountKeyFields& fields) {
  std::string url = asciiLower(trimText(fields.url));
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.starts_with(scheme)) {
      url.erase(0, scheme.size());
      break;
    }
  }
  if (url.ends_with('/')) url.pop_back();
  const std::string user = unicodeLower(trimText(fields.username));
  // An absent profile name and a blank one must give the same key, so both become an empty view
  // here.
  std::string_view name = fields.profileName ? trimText(*fields.profileName) : std::string_view();
  const std::string nameKey = name.empty() ? user : unicodeLower(name);
  return url + "|" + user + "|" + nameKey;
}

std::string accountIdentityKey(const XtreamAccount& account) {
  return accountIdentityKey(AccountKeyFields{account.id(), account.url(), account.username(), account.profileName()});
}

std::string cloudEntryIdentityKey(const EncodableMap& entry) {
  std::optional<std::string> name = optionalTextMember(entry, "profile_name");
  // The second spelling is read only when the first is absent or not text; an empty "profile_name"
  // is taken as it is and falls back to the user name in the key.
  if (!name) name = optionalTextMember(entry, "profileName");
  return accountIdentityKey(AccountKeyFields{cloudEntryId(entry), textMember(entry, "url"), textMember(entry, "username"),
                                             std::move(name)});
}

std::string cloudEntryId(const EncodableMap& entry) {
  // A null or a value of another type moves on to the next name, but an empty text ends the search
  // and is returned. The number 42 becomes "42", so it compares equal to a text id.
  for (const char* key : {"account_id", "id", "_id"}) {
    auto it = entry.find(key);
    if (it == entry.end() || it->second.isNull()) continue;
    if (it->second.is<std::string>()) return it->second.asString();
    if (it->second.is<std::int64_t>()) return std::to_string(it->second.asInt());
  }
  return {};
}

std::optional<std::string> laterExpiration(const std::optional<std::string>& cloud,
                                           const std::optional<std::string>& local) {
  auto c = parseExpirationDate(cloud);
  auto l = parseExpirationDate(local);
  // With no readable cloud date the local text wins if there is one, even when it does not parse
  // either. Equal dates keep the cloud's text.
  if (!c) return local ? local : cloud;
  if (!l) return cloud;
  return *l > *c ? local : cloud;
}

// The cloud leads for identity and login, the local record for what the user sees: name, colour,
// status and avatar. Each side fills the gaps of the other.
XtreamAccount mergeAccountRecords(const XtreamAccount& cloud, const XtreamAccount& local) {
  XtreamAccountFields f;
  f.id = cloud.id();
  f.createdAt = cloud.createdAt();
  // The address as the cloud stored it: rewriting https into http would lose the scheme.
  f.url = !trimText(cloud.url()).empty() ? cloud.url() : local.url();
  f.username = !cloud.username().empty() ? cloud.username() : local.username();
  f.password = !cloud.password().empty() ? cloud.password() : local.password();
  f.profileName = local.profileName() ? local.profileName() : cloud.profileName();
  f.profileColor = local.profileColor() ? local.profileColor() : cloud.profileColor();
  f.status = local.status() ? local.status() : cloud.status();
  // Index 0 counts as "not chosen", so it never overrides an avatar picked on the other side.
  f.avatarIndex = local.avatarIndex() != 0 ? local.avatarIndex() : cloud.avatarIndex();
  f.expirationDate = laterExpiration(cloud.expirationDate(), local.expirationDate());
  f.isExpired = cloud.isExpired() || local.isExpired();
  return XtreamAccount(std::move(f));
}

IdSet localOnlyIdsToPush(const std::vector<XtreamAccount>& localOnly, const std::vector<XtreamAccount>& cloud,
                         const IdSet& tombstones, const IdSet& synced) {
  // Both sets are needed: the ids catch the same record, the keys catch the same source that the
  // cloud holds under another id.
  IdSet cloudIds, cloudKeys;
  for (const XtreamAccount& c : cloud) {
    cloudIds.insert(c.id());
    cloudKeys.insert(accountIdentityKey(c));
  }
  IdSet out;
  for (const XtreamAccount& l : localOnly) {
    // A synced id has been in the cloud before. Its absence now means a removal there, so pushing
    // it would bring a deleted account back.
    if (tombstones.count(l.id()) || synced.count(l.id()) || cloudIds.count(l.id())) continue;
    if (cloudKeys.count(accountIdentityKey(l))) continue;
    out.insert(l.id());
  }
  return out;
}

// Works in three passes: cloud records in their order, then local records the cloud lacks, then
// one slot for each identity key across both. The push list and the active account are settled
// last, because they depend on which records survived.
CloudMergeOutcome mergeCloudAccounts(const CloudMergeInput& in) {
  CloudMergeOutcome out;
  std::map<std::string, const XtreamAccount*> localById;
  // The map points into the input, which stays unchanged for the whole call. If an id occurs twice
  // locally, its first record is used.
  for (const XtreamAccount& l : in.local) localById.try_emplace(l.id(), &l);
  IdSet cloudKeys;
  for (const XtreamAccount& c : in.cloud) {
    // Tombstoned ids are entered too. The first pass leaves such a record out, and the second
    // skips its local copy because the id is in this set, so the account disappears from the
    // result on both sides.
    out.cloudIds.insert(c.id());
    cloudKeys.insert(accountIdentityKey(c));
  }

  std::vector<XtreamAccount> taken;
  for (const XtreamAccount& c : in.cloud) {
    if (in.tombstones.count(c.id())) {
      out.tombstonedInCloud.insert(c.id());
      continue;
    }
    auto it = localById.find(c.id());
    if (it == localById.end()) {
      taken.push_back(c);
      continue;
    }
    const XtreamAccount& l = *it->second;
    // This comes before the comparison of dates: an unsent edit must win even over a newer cloud
    // record. It counts as confirmed once address, user and password agree on both sides; other
    // fields are not compared.
    if (in.pendingEdits.count(c.id())) {
      if (l.url() == c.url() && l.username() == c.username() && l.password() == c.password())
        out.confirmedEdits.insert(c.id());
      core::Logger::info("Conta " + c.id() + " com edicao pendente — local=" + core::sanitizeForLog(l.url()) +
                             " nuvem=" + core::sanitizeForLog(c.url()),
                         "XtreamProvider.merge");
      taken.push_back(l);
      out.pushAll = true;
      continue;
    }
    // A local record created later replaces the cloud's as a whole. On equal or older dates the
    // two are merged field by field.
    taken.push_back(l.createdAt() > c.createdAt() ? l : mergeAccountRecords(c, l));
  }

  std::vector<XtreamAccount> localOnly;
  for (const XtreamAccount& l : in.local) {
    if (out.cloudIds.count(l.id())) continue;
    // A synced account missing from the cloud was deleted there, unless its source is still
    // present under another id. In that case it stays in the list and the pass over the keys below
    // picks one of the two.
    if (!cloudKeys.count(accountIdentityKey(l)) && in.synced.count(l.id())) {
      out.dropped.insert(l.id());
      continue;
    }
    localOnly.push_back(l);
  }
  if (!out.dropped.empty())
    core::Logger::info("Removendo " + std::to_string(out.dropped.size()) + " conta(s) apagada(s) no backend",
                       "XtreamProvider.syncAccountsFromCloud");

  std::vector<XtreamAccount> all = std::move(taken);
  // Copied, not moved: localOnly is read again for the push list. Cloud records come first and so
  // claim their slots first.
  all.insert(all.end(), localOnly.begin(), localOnly.end());
  std::map<std::string, std::size_t> slotOfKey;
  IdSet localIds;
  for (const XtreamAccount& l : in.local) localIds.insert(l.id());
  for (XtreamAccount& record : all) {
    const std::string key = accountIdentityKey(record);
    // The slot number is the position the record would get, so the map and the list grow together.
    // A duplicate reuses the first one's position and the order of the list does not change.
    auto [slot, fresh] = slotOfKey.try_emplace(key, out.accounts.size());
    if (fresh) {
      out.accounts.push_back(std::move(record));
      continue;
    }
    XtreamAccount& kept = out.accounts[slot->second];
    const bool recordActive = in.activeId && record.id() == *in.activeId;
    const bool keptActive = in.activeId && kept.id() == *in.activeId;
    // The active account always keeps its slot. Otherwise an id known locally displaces one that
    // is not: cloud "c7" and local "a3" with one key leave "a3", unless "c7" is active.
    if (recordActive || (!keptActive && localIds.count(record.id()) && !localIds.count(kept.id())))
      kept = std::move(record);
  }

  out.pushOnly = localOnlyIdsToPush(localOnly, in.cloud, in.tombstones, in.synced);
  // A local-only account merged away as a duplicate is not pushed.
  std::erase_if(out.pushOnly, [&](const std::string& id) {
    return std::none_of(out.accounts.begin(), out.accounts.end(), [&](const XtreamAccount& a) { return a.id() == id; });
  });

  // The selection survives only if its account did. If not, the first account takes over, and an
  // empty list leaves nothing active.
  if (in.activeId &&
      std::any_of(out.accounts.begin(), out.accounts.end(), [&](const XtreamAccount& a) { return a.id() == *in.activeId; }))
    out.activeId = in.activeId;
  if (!out.activeId && !out.accounts.empty()) out.activeId = out.accounts.front().id();
  return out;
}

// ---- the service --------------------------------------------------------------------------

SyncService::SyncService(Dependencies dependencies) : deps_(std::move(dependencies)) {}

core::ApiClient& SyncService::api() const { return deps_.api ? *deps_.api : core::ApiClient::instance(); }

// Read at each call, so a changed setting applies from the next operation on.
bool SyncService::syncEnabled() const { return deps_.preferences->getBool(kSyncAccountsKey).value_or(true); }

Task<bool> SyncService::hasSession() {
  try {
    core::SecureStorage& storage = deps_.storage ? deps_.storage() : core::secureStorage();
    std::optional<std::string> token = co_await storage.read(core::kJwtTokenKey, core::sharedSecureOptions());
    co_return token && !token->empty();
  } catch (...) {
    // A store that cannot be read counts as signed out, so callers skip the request. A stored
    // token is tested only for being non-empty, not for being still valid.
    co_return false;
  }
}

// The arguments are taken by value because the coroutine suspends: references to a caller's lists
// could dangle by the time it resumes. The accounts go out one by one, and a failure ends the push
// without undoing what was already created.
Task<bool> SyncService::pushXtreamAccounts(std::vector<XtreamAccount> accounts, IdSet pendingEdits, IdSet tombstones) {
  if (!syncEnabled()) {
    logInfo("pushXtreamAccounts: bloqueado (sync.accounts desligado pelo user)");
    co_return false;
  }
  // Nothing to send counts as done, without a request; with syncing off the answer is already
  // false.
  if (accounts.empty()) co_return true;
  try {
    if (!co_await hasSession()) {
      logInfo("pushXtreamAccounts: bloqueado (usuario nao autenticado)");
      co_return false;
    }
    // Without this list a known account could not be told from a new one, so a failed read cancels
    // the push before anything is written.
    core::Result<engine::EncodableList> remote = co_await api().fetchSyncedXtreamAccounts();
    if (remote.isFailure()) {
      logInfo("pushXtreamAccounts: consulta falhou; envio cancelado");
      co_return false;
    }
    IdSet remoteIds, remoteKeys;
    for (const EncodableValue& item : remote.valueOrThrow()) {
      if (!item.is<EncodableMap>()) continue;
      remoteIds.insert(cloudEntryId(item.asMap()));
      // An entry without an address names no source, so it must not hold back a local account; its
      // id still counts.
      if (!textMember(item.asMap(), "url").empty()) remoteKeys.insert(cloudEntryIdentityKey(item.asMap()));
    }
    // One body per id, at the place of its first one, the last one winning.
    std::vector<XtreamAccount> bodies;
    for (XtreamAccount& account : accounts) {
      if (account.id().empty() || tombstones.count(account.id())) continue;
      auto same = std::find_if(bodies.begin(), bodies.end(), [&](const XtreamAccount& b) { return b.id() == account.id(); });
      if (same != bodies.end()) *same = std::move(account);
      else bodies.push_back(std::move(account));
    }
    // A held-back account does not stop the loop. With one new and one held back, the new one is
    // created and the answer is still false.
    bool heldBack = false;
    for (const XtreamAccount& body : bodies) {
      const std::string& id = body.id();
      bool resend = false;
      if (remoteIds.count(id)) {
        // An account the cloud already has is sent only for a pending edit; otherwise the cloud's
        // copy stands.
        resend = pendingEdits.count(id) != 0;
      } else if (remoteKeys.count(accountIdentityKey(body))) {
        heldBack = true;  // the same source under another id: never created twice
        continue;
      } else {
        core::Result<void> created = co_await api().createXtreamAccount(body.toCloudJson());
        if (created.isSuccess()) {
          // Recorded at once, so a later account in this same push with the same source is held
          // back and not created a second time.
          remoteKeys.insert(accountIdentityKey(body));
          continue;
        }
        // A create can be stored although its reply was lost or reported an error. If the id turns
        // up in a fresh list, the account is treated as existing and only a pending edit is still
        // sent.
        core::Result<engine::EncodableList> again = co_await api().fetchSyncedXtreamAccounts();
        if (again.isFailure() || !hasEntryWithId(again.valueOrThrow(), id)) {
          logInfo("pushXtreamAccounts: falha ao criar " + id + " (" + created.error().code() + ")");
          co_return false;
        }
        resend = pendingEdits.count(id) != 0;
      }
      if (!resend) continue;
      core::Result<engine::EncodableList> updated = co_await api().updateXtreamAccount(id, editBody(body));
      if (updated.isFailure()) {
        logInfo("pushXtreamAccounts: falha ao reenviar edicao de " + id + " (" + updated.error().code() + ")");
        co_return false;
      }
    }
    logInfo("pushXtreamAccounts: processou " + std::to_string(bodies.size()) +
            " conta(s) sem substituir a lista remota");
    co_return !heldBack;
  } catch (...) {
    logError("pushXtreamAccounts: erro", std::current_exception());
  }
  co_return false;
}

// Separates "could not read" from "the cloud is empty": the first gives nullopt, the second an
// empty list.
Task<std::optional<std::vector<XtreamAccount>>> SyncService::pullXtreamAccounts() {
  try {
    if (!co_await hasSession()) {
      logInfo("pullXtreamAccounts: bloqueado (usuario nao autenticado)");
      co_return std::nullopt;
    }
    core::Result<engine::EncodableList> remote = co_await api().fetchSyncedXtreamAccounts();
    if (remote.isFailure()) {
      logError("pullXtreamAccounts: falha na API", remote.error().toString());
      co_return std::nullopt;
    }
    std::vector<XtreamAccount> accounts;
    for (const EncodableValue& item : remote.valueOrThrow()) {
      // One malformed entry rejects the whole list; the catch below turns it into nullopt. A
      // shortened list would make mergeCloudAccounts drop the missing synced accounts as deleted.
      if (!item.is<EncodableMap>()) throw core::FormatError("conta da nuvem nao e um objeto");
      accounts.push_back(XtreamAccount::fromCloudJson(item.asMap()));
    }
    co_return accounts;
  } catch (...) {
    logError("pullXtreamAccounts: erro", std::current_exception());
  }
  co_return std::nullopt;
}

Task<bool> SyncService::deleteXtreamAccountInCloud(std::string id) {
  try {
    // Only the session is checked here; the sync switch does not hold back a deletion.
    if (!co_await hasSession()) {
      logInfo("deleteXtreamAccountInCloud: bloqueado (usuario nao autenticado)");
      co_return false;
    }
    core::Result<void> deleted = co_await api().deleteXtreamAccount(id);
    co_return deleted.isSuccess();
  } catch (...) {
    logError("deleteXtreamAccountInCloud: erro", std::current_exception());
  }
  co_return false;
}

// A successful reply is not enough: the edit counts as confirmed only when the returned list shows
// the new address and user name under this id. The password is not part of that check.
Task<std::optional<std::string>> SyncService::atualizarContaNaNuvem(XtreamAccount account) {
  if (!syncEnabled()) {
    logInfo("atualizarContaNaNuvem: bloqueado (sync.accounts desligado)");
    co_return std::string("sincronizacao desligada");
  }
  std::string failure;
  try {
    if (!co_await hasSession()) {
      logInfo("atualizarContaNaNuvem: bloqueado (nao autenticado)");
      co_return std::string("sem sessao no servidor");
    }
    core::Result<engine::EncodableList> reply = co_await api().updateXtreamAccount(account.id(), editBody(account));
    if (reply.isFailure()) {
      logInfo("atualizarContaNaNuvem: backend recusou (" + reply.error().code() + ") " + reply.error().message());
      co_return "servidor recusou: " + reply.error().code();
    }
    // A reference into reply, which must stay alive while the list is read.
    const engine::EncodableList& list = reply.valueOrThrow();
    if (cloudListHasValues(list, account)) {
      logInfo("atualizarContaNaNuvem: CONFIRMADA pelo backend");
      co_return std::nullopt;
    }
    logInfo("atualizarContaNaNuvem: backend respondeu sem o valor novo");
    co_return "servidor respondeu sem o valor novo (" + std::to_string(list.size()) + " conta(s))";
  } catch (...) {
    logError("atualizarContaNaNuvem: erro", std::current_exception());
    failure = core::exceptionText(std::current_exception());
  }
  // The failure's text may hold an address with credentials.
  co_return "falha de rede: " + core::sanitizeForLog(failure);
}

Task<void> SyncService::uploadAppearance(XtreamAccount account) {
  // The body carries the password: nothing leaves this computer while syncing is off.
  if (!syncEnabled()) co_return;
  try {
    if (!co_await hasSession()) co_return;
    nlohmann::ordered_json body = editBody(account);
    // Leaves the key out altogether when the account has no expiry text, and otherwise sends that
    // text unchanged.
    body.erase("expiration_date");
    if (account.expirationDate()) body["expiration_date"] = *account.expirationDate();
    co_await api().updateXtreamAccount(account.id(), std::move(body));
  } catch (...) {
    // The next push or edit sends the values again.
  }
}

}  // namespace narvo::catalogue
