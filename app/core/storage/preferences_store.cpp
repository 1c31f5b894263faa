/*
 * Keeps the preferences in a sorted map and counts changes so that its owner knows what still has
 * to be saved. Setters go through set, which validates, ignores equal values and edits the map
 * obtained from writable. snapshot shares the current map with a saver instead of copying it and
 * marks it as lent; the first edit after that works on a copy. The saver reports back through
 * releaseSnapshot and markSaved.
 */
#include "app/core/storage/preferences_store.hpp"

#include <cmath>
#include <stdexcept>

#include "app/core/platform/utf8.hpp"

namespace narvo::core {

bool isValidUtf8(const std::string& text) { return isWellFormedUtf8(text); }

void validatePreference(const std::string& key, const PreferenceValue& value) {
  if (!isValidUtf8(key)) throw std::invalid_argument("preference key is not valid UTF-8");
  if (const auto* d = std::get_if<double>(&value); d && !std::isfinite(*d)) {
    throw std::invalid_argument("preference \"" + key + "\": a double must be finite");
  }
  if (const auto* s = std::get_if<std::string>(&value); s && !isValidUtf8(*s)) {
    throw std::invalid_argument("preference \"" + key + "\": text is not valid UTF-8");
  }
  if (const auto* list = std::get_if<StringList>(&value)) {
    for (const auto& item : *list) {
      if (!isValidUtf8(item)) {
        throw std::invalid_argument("preference \"" + key + "\": list item is not valid UTF-8");
      }
    }
  }
}

PreferencesStore::PreferencesStore(PreferenceEntries entries)
    : entries_(std::make_shared<PreferenceEntries>(std::move(entries))) {
  // Initial entries obey the same rules as later changes; one bad entry makes construction throw.
  for (const auto& [key, value] : *entries_) validatePreference(key, value);
}

// Call this before every edit and use the map it returns: while the entries are lent it replaces
// entries_, and iterators taken earlier still point into the old map.
PreferenceEntries& PreferencesStore::writable() {
  // A save still reads the lent entries: changes go to a copy of them.
  if (lent_) {
    entries_ = std::make_shared<PreferenceEntries>(*entries_);
    lent_ = false;
  }
  return *entries_;
}

namespace {

template <typename T>
std::optional<T> read(const PreferenceEntries& entries, const std::string& key) {
  auto it = entries.find(key);
  if (it == entries.end()) return std::nullopt;
  // A value stored under another type reads as absent, not as an error.
  if (const auto* v = std::get_if<T>(&it->second)) return *v;
  return std::nullopt;
}

}  // namespace

std::optional<bool> PreferencesStore::getBool(const std::string& key) const {
  return read<bool>(*entries_, key);
}

std::optional<std::int64_t> PreferencesStore::getInt(const std::string& key) const {
  return read<std::int64_t>(*entries_, key);
}

std::optional<double> PreferencesStore::getDouble(const std::string& key) const {
  // An int also reads as a double, so a stored 3 gives 3.0. The reverse does not hold: getInt
  // finds nothing where a double is stored.
  if (auto i = read<std::int64_t>(*entries_, key)) return static_cast<double>(*i);
  return read<double>(*entries_, key);
}

std::optional<std::string> PreferencesStore::getString(const std::string& key) const {
  return read<std::string>(*entries_, key);
}

std::optional<StringList> PreferencesStore::getStringList(const std::string& key) const {
  return read<StringList>(*entries_, key);
}

std::optional<PreferenceValue> PreferencesStore::get(const std::string& key) const {
  auto it = entries_->find(key);
  if (it == entries_->end()) return std::nullopt;
  return it->second;
}

bool PreferencesStore::containsKey(const std::string& key) const {
  return entries_->count(key) != 0;
}

std::vector<std::string> PreferencesStore::keys() const {
  std::vector<std::string> result;
  result.reserve(entries_->size());
  for (const auto& entry : *entries_) result.push_back(entry.first);
  return result;
}

std::vector<std::string> PreferencesStore::keySuffixes(const std::string& prefix, const std::optional<std::string>& after,
                                                     std::size_t limit) const {
  std::vector<std::string> suffixes;
  // With keys "a.1", "a.2" and "a.3", prefix "a." and after "1", the walk starts at "a.2" and
  // yields "2" and "3". The key named by after need not exist, so paging goes on even if it was
  // removed.
  auto it = after ? entries_->upper_bound(prefix + *after) : entries_->lower_bound(prefix);
  // Keys sharing a prefix are adjacent in the sorted map, so the first one without it ends the
  // walk.
  for (; it != entries_->end() && suffixes.size() < limit && it->first.starts_with(prefix); ++it)
    suffixes.emplace_back(it->first, prefix.size());
  return suffixes;
}

void PreferencesStore::setBool(const std::string& key, bool value) { set(key, value); }
void PreferencesStore::setInt(const std::string& key, std::int64_t value) { set(key, value); }
void PreferencesStore::setDouble(const std::string& key, double value) { set(key, value); }
void PreferencesStore::setString(const std::string& key, std::string value) {
  set(key, std::move(value));
}
void PreferencesStore::setStringList(const std::string& key, StringList value) {
  set(key, std::move(value));
}

void PreferencesStore::set(const std::string& key, PreferenceValue value) {
  validatePreference(key, value);
  auto it = entries_->find(key);
  // An equal value counts as no change and causes no copy. The type is part of the comparison: int
  // 1 replaces double 1.0.
  if (it != entries_->end() && it->second == value) return;
  // Inserts by key rather than through the iterator, which may belong to the map a save is still
  // reading.
  writable().insert_or_assign(key, std::move(value));
  changed();
}

bool PreferencesStore::remove(const std::string& key) {
  if (entries_->count(key) == 0) return false;
  writable().erase(key);
  changed();
  return true;
}

void PreferencesStore::clear() {
  if (entries_->empty()) return;
  // A fresh map instead of writable(), which would copy lent entries only to drop them. The saver
  // keeps the old one.
  entries_ = std::make_shared<PreferenceEntries>();
  lent_ = false;
  changed();
}

void PreferencesStore::markSaved(std::uint64_t changeCount) {
  // The saved count only moves forward and never passes the current one: with 5 saved and 7
  // changes made, 4 and 8 are ignored and 6 is accepted.
  if (changeCount > savedChangeCount_ && changeCount <= changeCount_) savedChangeCount_ = changeCount;
}

PreferencesSnapshot PreferencesStore::snapshot() const {
  lent_ = true;
  return {entries_, changeCount_};
}

void PreferencesStore::releaseSnapshot(const PreferenceEntries* entries) {
  // If an edit has replaced the map meanwhile, the pointers differ and the flag, which now speaks
  // for the new map, is left alone.
  if (entries == entries_.get()) lent_ = false;
}

}  // namespace narvo::core
