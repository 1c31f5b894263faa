#pragma once
// The cloud copy of the server accounts: SyncService talks to the backend's account endpoints
// (through ApiClient) and the merge decides, from the cloud list, the local list and the id
// sets the provider keeps, what the local list becomes and what goes back to the cloud.
//
// Threads: main loop only (the merge functions are plain and run anywhere).
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/xtream_account.hpp"
#include "app/core/async/task.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {
class ApiClient;
class AppPreferences;
class SecureStorage;
}  // namespace narvo::core

namespace narvo::catalogue {

inline constexpr const char* kSyncAccountsKey = "sync.accounts";
inline constexpr const char* kTombstonesKey = "xtream.account_tombstones";
inline constexpr const char* kPendingEditsKey = "xtream.account_edicoes_pendentes";
inline constexpr const char* kSyncedIdsKey = "xtream.account_sincronizadas";
inline constexpr const char* kSyncedMigrationKey = "xtream.migracao_sincronizadas_v1";

using IdSet = std::set<std::string>;

// What the identity key of an account needs.
struct AccountKeyFields {
  std::string id;
  std::string url;
  std::string username;
  std::optional<std::string> profileName;
};

// "address|user|name" in lower case: the address trimmed, without an http(s) scheme and one
// trailing "/"; the name is the profile name, or the user name when it is blank. Two accounts
// with equal keys are one source for the cloud, whatever their ids.
std::string accountIdentityKey(const AccountKeyFields& fields);
std::string accountIdentityKey(const XtreamAccount& account);
// The key of a backend entry ("profile_name", else "profileName"; a missing user name as "").
std::string cloudEntryIdentityKey(const engine::EncodableMap& entry);
// "account_id", else "id", else "_id", as text; empty when none.
std::string cloudEntryId(const engine::EncodableMap& entry);

// The later of two expiry texts (a text that does not parse loses to one that does).
std::optional<std::string> laterExpiration(const std::optional<std::string>& cloud,
                                           const std::optional<std::string>& local);
// The cloud record C and the local record L of one id as one record. The address is the one
// the cloud stored (L's when C has none), never rewritten.
XtreamAccount mergeAccountRecords(const XtreamAccount& cloud, const XtreamAccount& local);

struct CloudMergeInput {
  std::vector<XtreamAccount> cloud;
  std::vector<XtreamAccount> local;
  std::optional<std::string> activeId;
  IdSet tombstones;
  IdSet pendingEdits;
  IdSet synced;
};

struct CloudMergeOutcome {
  std::vector<XtreamAccount> accounts;
  std::optional<std::string> activeId;
  IdSet cloudIds;            // become synced
  IdSet tombstonedInCloud;   // still in the cloud: delete them there
  IdSet confirmedEdits;      // no longer pending
  IdSet dropped;             // deleted on the backend: no longer synced nor pending
  IdSet pushOnly;            // local-only accounts the cloud has never seen
  bool pushAll = false;      // a pending edit was kept over the cloud copy
};

// The merge of a non-empty cloud list into the local one.
CloudMergeOutcome mergeCloudAccounts(const CloudMergeInput& input);
// Local accounts that are neither tombstoned nor synced and whose id and identity key the
// cloud list does not hold.
IdSet localOnlyIdsToPush(const std::vector<XtreamAccount>& localOnly, const std::vector<XtreamAccount>& cloud,
                         const IdSet& tombstones, const IdSet& synced);

class SyncService {
 public:
  struct Dependencies {
    core::ApiClient* api = nullptr;                     // ApiClient::instance() when null
    core::AppPreferences* preferences = nullptr;        // required
    std::function<core::SecureStorage&()> storage;      // core::secureStorage() when empty
  };
  explicit SyncService(Dependencies dependencies);

  // "sync.accounts", true when absent.
  bool syncEnabled() const;
  // A non-empty "jwt_token" in the secure store.
  core::Task<bool> hasSession();

  // Creates the accounts the cloud lacks and re-sends pending edits; never deletes nor
  // replaces the remote list. True when accepted. Never fails.
  core::Task<bool> pushXtreamAccounts(std::vector<XtreamAccount> accounts, IdSet pendingEdits = {},
                                      IdSet tombstones = {});
  // None when nothing could be read. Never fails.
  core::Task<std::optional<std::vector<XtreamAccount>>> pullXtreamAccounts();
  // True when the cloud copy is gone (also when it was already missing). Never fails.
  core::Task<bool> deleteXtreamAccountInCloud(std::string id);
  // None when the backend confirmed the new values, else why not (texts hold no address).
  core::Task<std::optional<std::string>> atualizarContaNaNuvem(XtreamAccount account);
  // The avatar and colour of an account, sent with its other values when syncing is on and
  // someone is signed in; the outcome is ignored.
  core::Task<void> uploadAppearance(XtreamAccount account);

 private:
  core::ApiClient& api() const;
  Dependencies deps_;
};

}  // namespace narvo::catalogue
