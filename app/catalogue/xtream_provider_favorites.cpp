// XtreamProvider: favourites, favourite channels, watched marks and recently watched items.
// Every change runs on the provider's serial chain, so overlapping calls never overwrite each
// other; a cached set is replaced only after its write succeeded, so memory and store agree.
#include <nlohmann/json.hpp>

#include "app/catalogue/favorites.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/json_value.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue {

using core::Task;

// ---- values -------------------------------------------------------------------------------------

KeySet readKeySet(const core::AppPreferences& preferences, const std::string& key) {
  // Absent text, text that is not JSON and JSON that is not an array all read as an empty set.
  // With exceptions turned off, parse returns a discarded value, which fails the array test.
  const auto text = preferences.getString(key);
  if (!text) return {};
  const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_array()) return {};
  std::vector<std::string> keys;
  for (const auto& element : json) {
    // One element that is not text voids the whole set instead of being skipped: ["a", 1] reads as
    // empty.
    if (!element.is_string()) return {};
    keys.push_back(element.get<std::string>());
  }
  return KeySet(std::move(keys));
}

// Builds "<type>_<id>", the identity used by the favourites and the recently watched list. An
// explicit "type" wins; without it, "series_id" means series and "stream_id" means movie. An empty
// map gives "unknown_", and a map with just the type "live" gives "live_".
std::string favoriteKey(const engine::EncodableValue& item) {
  const auto* map = std::get_if<engine::EncodableMap>(&item);
  if (!map) return decodedValueText(item).value_or("null");
  // A member that is present but null counts as absent, so the next candidate is tried.
  auto present = [map](const char* name) -> const engine::EncodableValue* {
    auto it = map->find(std::string(name));
    return it == map->end() || it->second.isNull() ? nullptr : &it->second;
  };
  std::string type;
  if (const auto* t = present("type")) {
    if (!t->is<std::string>()) throw core::FormatError("favoriteKey: \"type\" is not text");
    type = t->asString();
  } else if (present("series_id")) {
    type = "series";
  } else if (present("stream_id")) {
    type = "movie";
  } else {
    type = "unknown";
  }
  // The order of the id members does not depend on the type: an item with both "series_id" and
  // "stream_id" uses "series_id" even if its type says movie.
  const engine::EncodableValue* id = present("series_id");
  if (!id) id = present("stream_id");
  if (!id) id = present("id");
  return type + "_" + (id ? decodedValueText(*id).value_or("") : std::string());
}

// The underscore belongs to each prefix, so the type must match in full; "unknown_7" falls through
// to "outro".
std::string contentTypeOfKey(std::string_view key) {
  if (key.starts_with("movie_")) return "filme";
  if (key.starts_with("series_")) return "serie";
  if (key.starts_with("live_")) return "canal";
  return "outro";
}

// ---- chain --------------------------------------------------------------------------------------

namespace {

// A synchronous step as a chain action: its exception becomes the task's failure.
std::function<Task<void>()> favoriteStep(std::function<void()> step) {
  // The returned lambda is not a coroutine: the step runs to its end inside the call and the task
  // is already finished when returned. A read, change and write inside one step therefore cannot
  // be split by a suspension.
  return [step = std::move(step)]() -> Task<void> {
    try {
      step();
    } catch (...) {
      return Task<void>::fromError(std::current_exception());
    }
    return Task<void>::fromValue();
  };
}

// Turns a failed step into a Failure value, so callers get a Result and not an exception. A step
// that returns early, for instance without an active account, counts as a success.
Task<core::Result<void>> favoriteOutcome(Task<void> done) {
  try {
    co_await std::move(done);
  } catch (...) {
    co_return core::Failure(core::ApiError::fromException(std::current_exception()));
  }
  co_return core::Success();
}

const KeySet& noKeys() {
  // Static because callers receive a reference, which has to outlive the call.
  static const KeySet empty;
  return empty;
}

}  // namespace

// ---- favourite movies and series ----------------------------------------------------------------

namespace {
// The active account's set through its cache pair, read from the store when the pair holds
// another account.
const KeySet& activeAccountSet(const XtreamAccount* active, const core::AppPreferences& preferences,
                               std::string_view prefix, std::optional<std::string>& cachedAccount, KeySet& cache) {
  if (!active) return noKeys();
  // An empty cache id differs from every account id, so after a reset the set is read again. The
  // id is assigned after the set, so a read that throws does not leave the old set under the new
  // account.
  if (cachedAccount != active->id()) {
    cache = readKeySet(preferences, std::string(prefix) + active->id());
    cachedAccount = active->id();
  }
  return cache;
}
}  // namespace

const KeySet& XtreamProvider::favoriteKeySet() {
  return activeAccountSet(activeAccount(), preferences_, kFavoritesPrefix, favoriteCaches_.favoritesAccountId,
                          favoriteCaches_.favoriteKeysCache);
}

std::vector<std::string> XtreamProvider::favoriteKeys() { return favoriteKeySet().keys(); }

bool XtreamProvider::isFavoriteContent(std::string_view key) { return favoriteKeySet().contains(key); }

Task<core::Result<void>> XtreamProvider::toggleFavorite(engine::EncodableValue item) {
  auto step = favoriteStep([this, item] {
    // The account is looked up when the step runs, so a toggle queued behind an account switch
    // applies to the account that is active by then.
    if (!activeAccount_) return;
    const std::string key = favoriteKey(item);
    const std::string account = activeAccount_->id();
    // A copy, since favoriteKeySet returns a reference to the cache, which must keep its old
    // content until the write has succeeded.
    KeySet next = favoriteKeySet();
    // erase reports whether the key was there, so one lookup decides the direction: present is
    // removed, absent is added.
    if (!next.erase(key)) next.insert(key);
    // Throws if the write fails, which skips the analytics event and the notification for a change
    // that did not happen.
    persistFavoritesSet(account, next);
    core::AnalyticsService::instance().favoriteToggled(next.contains(key), contentTypeOfKey(key));
    touchAccountCache(account);
    notifyChanged();
  });
  return favoriteOutcome(runSerialized(std::move(step)));
}

void XtreamProvider::persistFavoritesSet(const std::string& account, const KeySet& set) {
  try {
    preferences_.setString(std::string(kFavoritesPrefix) + account, set.toJson());
  } catch (...) {
    core::Logger::error("Falha ao persistir favoritos — cache RAM nao atualizado", "XtreamProvider._persistFavoritesSet",
                        std::current_exception());
    // Rethrown so that the cache lines below are skipped and favoriteOutcome reports the failure
    // to the caller.
    throw;
  }
  favoriteCaches_.favoritesAccountId = account;
  favoriteCaches_.favoriteKeysCache = set;
}

// ---- favourite channels -------------------------------------------------------------------------

const KeySet& XtreamProvider::favoriteChannelIds() {
  return activeAccountSet(activeAccount(), preferences_, kFavoriteChannelsPrefix,
                          favoriteCaches_.favoriteChannelsAccountId, favoriteCaches_.favoriteChannelsCache);
}

std::vector<std::string> XtreamProvider::favoriteChannelList() { return favoriteChannelIds().keys(); }

bool XtreamProvider::isFavoriteChannel(std::string_view channelId) { return favoriteChannelIds().contains(channelId); }

Task<core::Result<void>> XtreamProvider::toggleFavoriteChannel(std::string channelId) {
  auto step = favoriteStep([this, channelId] {
    if (!activeAccount_) return;
    const std::string account = activeAccount_->id();
    KeySet next = favoriteChannelIds();
    if (!next.erase(channelId)) next.insert(channelId);
    // The write comes before both cache assignments; if it throws, the cached pair stays as it
    // was. The set is moved into the cache last because toJson still needs it here.
    preferences_.setString(std::string(kFavoriteChannelsPrefix) + account, next.toJson());
    favoriteCaches_.favoriteChannelsAccountId = account;
    favoriteCaches_.favoriteChannelsCache = std::move(next);
    notifyChanged();
  });
  return favoriteOutcome(runSerialized(std::move(step)));
}

// ---- watched ------------------------------------------------------------------------------------

bool XtreamProvider::isWatched(const std::string& accountId, std::string_view key) {
  // Works for any account, not just the active one. A set read from the store for another account
  // is used for this answer and leaves the cache pair alone; persistWatchedSet is what fills it.
  if (favoriteCaches_.watchedAccountId == accountId) return favoriteCaches_.watchedCache.contains(key);
  return readKeySet(preferences_, std::string(kWatchedPrefix) + accountId).contains(key);
}

// Returns a copy that the caller may change freely before handing it to persistWatchedSet.
KeySet XtreamProvider::currentWatchedSet(const std::string& accountId) const {
  if (favoriteCaches_.watchedAccountId == accountId) return favoriteCaches_.watchedCache;
  return readKeySet(preferences_, std::string(kWatchedPrefix) + accountId);
}

Task<core::Result<void>> XtreamProvider::toggleWatched(std::string accountId, std::string key) {
  auto step = favoriteStep([this, accountId, key] {
    KeySet next = currentWatchedSet(accountId);
    if (!next.erase(key)) next.insert(key);
    persistWatchedSet(accountId, std::move(next));
    notifyChanged();
  });
  return favoriteOutcome(runSerialized(std::move(step)));
}

Task<core::Result<void>> XtreamProvider::addWatchedKey(std::string accountId, std::string key) {
  auto step = favoriteStep([this, accountId, key] {
    KeySet next = currentWatchedSet(accountId);
    // Unlike toggleWatched, repeating the call is harmless: a key already in the set ends the step
    // with success, without a write or a notification.
    if (!next.insert(key)) return;
    persistWatchedSet(accountId, std::move(next));
    notifyChanged();
  });
  return favoriteOutcome(runSerialized(std::move(step)));
}

void XtreamProvider::persistWatchedSet(const std::string& account, KeySet set) {
  try {
    preferences_.setString(std::string(kWatchedPrefix) + account, set.toJson());
  } catch (...) {
    core::Logger::error("Falha ao persistir assistidos — cache RAM nao atualizado", "XtreamProvider._persistWatchedSet",
                        std::current_exception());
    throw;
  }
  // Reached after a successful write. The pair now describes this account, replacing whichever
  // account it held before.
  favoriteCaches_.watchedAccountId = account;
  favoriteCaches_.watchedCache = std::move(set);
}

// ---- recently watched ---------------------------------------------------------------------------

Task<core::Result<void>> XtreamProvider::addToRecentlyWatched(engine::EncodableMap item) {
  // On the chain as well: two overlapping calls would otherwise both start from the same list
  // and the later write would drop the other's entry.
  auto step = favoriteStep([this, item] {
    if (!activeAccount_) return;
    try {
      const std::string storeKey = std::string(kRecentlyWatchedPrefix) + activeAccount_->id();
      engine::EncodableList entries;
      if (auto text = preferences_.getString(storeKey)) {
        const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
        // The stored list is used if it is an array made up of objects. Otherwise the history
        // starts empty, and the write below replaces the stored text.
        if (json.is_array() && std::all_of(json.begin(), json.end(), [](const auto& e) { return e.is_object(); })) {
          entries = std::get<engine::EncodableList>(core::fromJson(json));
        }
      }
      const engine::EncodableValue added(item);
      // Worked out before the list is touched: an item whose "type" is not text throws here, and
      // nothing is written.
      const std::string key = favoriteKey(added);
      // Removing the older entry with the same key turns a repeat into a move to the front: adding
      // B to A, B, C gives B, A, C.
      std::erase_if(entries, [&key](const engine::EncodableValue& entry) {
        try {
          return favoriteKey(entry) == key;
        } catch (const core::FormatError&) {
          return false;  // a stored entry without a usable key stays
        }
      });
      entries.insert(entries.begin(), added);
      // The cut comes after the insertion, so the new item stays and the oldest entries at the end
      // fall off.
      if (entries.size() > kRecentlyWatchedLimit) entries.resize(kRecentlyWatchedLimit);
      preferences_.setString(storeKey, core::toJson(engine::EncodableValue(std::move(entries))).dump());
      notifyChanged();
    } catch (...) {
      core::Logger::error("addToRecentlyWatched falhou", "XtreamProvider", std::current_exception());
      throw;
    }
  });
  return favoriteOutcome(runSerialized(std::move(step)));
}

// ---- resets -------------------------------------------------------------------------------------

void XtreamProvider::resetFavoritesCache() {
  // Dropping the account id is what forces the next access to read the store again; the stored
  // favourites themselves are not touched.
  favoriteCaches_.favoritesAccountId.reset();
  favoriteCaches_.favoriteKeysCache = {};
}

void XtreamProvider::resetWatchedCache() {
  favoriteCaches_.watchedAccountId.reset();
  favoriteCaches_.watchedCache = {};
}

void XtreamProvider::resetFavoriteChannelsCache() {
  favoriteCaches_.favoriteChannelsAccountId.reset();
  favoriteCaches_.favoriteChannelsCache = {};
}

// Without an account id all three cache pairs are dropped, otherwise those that hold the given
// account. The pairs are tested one by one because each may hold a different account.
void XtreamProvider::forgetUserSets(std::optional<std::string> accountId) {
  const FavoriteCaches& c = favoriteCaches_;
  if (!accountId || c.favoritesAccountId == accountId) resetFavoritesCache();
  if (!accountId || c.watchedAccountId == accountId) resetWatchedCache();
  if (!accountId || c.favoriteChannelsAccountId == accountId) resetFavoriteChannelsCache();
  // The hook is optional, and calling an empty std::function would throw. The id is moved here,
  // after its last comparison above.
  if (hooks_.forgetUserSets) hooks_.forgetUserSets(std::move(accountId));
}

}  // namespace narvo::catalogue
