#pragma once
// The application's key-value preferences: typed values under text keys, held in memory.
// Persistence lives in preferences_file.hpp; the store itself never touches the disk.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace narvo::core {

using StringList = std::vector<std::string>;

// The alternatives' order is the on-disk type order; an int and a double never compare equal.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, StringList>;
using PreferenceEntries = std::map<std::string, PreferenceValue>;

// An immutable copy of every entry, safe to hand to another thread.
struct PreferencesSnapshot {
  std::shared_ptr<const PreferenceEntries> entries;
  // The store's changeCount() when the copy was taken; give it back to markSaved().
  std::uint64_t changeCount = 0;
};

// Main thread only: no member may be called concurrently with another. Work on other threads
// goes through snapshot(), which is a copy.
//
// Readers return nullopt both for an absent key and for a value of another type, except that
// getDouble also reads an int (JSON numbers do not keep the distinction for readers).
//
// Setters throw std::invalid_argument for a key or text that is not valid UTF-8 and for a
// non-finite double: neither could be written to the file. Setting a key to the value it already
// holds (same type and value) is not a change.
class PreferencesStore {
 public:
  PreferencesStore() = default;
  // Starts from entries read from disk; the result is not dirty. Throws std::invalid_argument
  // for an entry a setter would refuse.
  explicit PreferencesStore(PreferenceEntries entries);

  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<StringList> getStringList(const std::string& key) const;
  // The value whatever its type; used when moving keys between names.
  std::optional<PreferenceValue> get(const std::string& key) const;

  bool containsKey(const std::string& key) const;
  // Sorted by byte order.
  std::vector<std::string> keys() const;
  // A range of the keys that start with prefix, each without the prefix, in key order: at most
  // `limit` of them, from the first whose rest sorts after `after` (from the first when none).
  // Costs the keys returned, not the store: a long walk goes page by page.
  std::vector<std::string> keySuffixes(const std::string& prefix, const std::optional<std::string>& after = std::nullopt,
                                       std::size_t limit = SIZE_MAX) const;
  std::size_t size() const { return entries_->size(); }

  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, std::int64_t value);
  void setDouble(const std::string& key, double value);
  void setString(const std::string& key, std::string value);
  void setStringList(const std::string& key, StringList value);
  void set(const std::string& key, PreferenceValue value);

  // Returns whether the key was there.
  bool remove(const std::string& key);
  void clear();

  // Counts every change since construction; never goes back.
  std::uint64_t changeCount() const { return changeCount_; }
  // True when there are changes after the last markSaved() (or construction).
  bool isDirty() const { return changeCount_ != savedChangeCount_; }
  // Records that the snapshot taken at `changeCount` is on disk. Saves that finish out of order
  // cannot make the store look cleaner than it is: an older count than the last one is ignored.
  void markSaved(std::uint64_t changeCount);

  // Costs no copy: the entries are lent to the snapshot, and the first change made while they
  // are lent goes to a copy of them.
  PreferencesSnapshot snapshot() const;
  // The snapshot of these entries is no longer read (its save ended on its thread, and that
  // end reached this one): changes go to the entries in place again.
  void releaseSnapshot(const PreferenceEntries* entries);

 private:
  void changed() { ++changeCount_; }
  PreferenceEntries& writable();

  std::shared_ptr<PreferenceEntries> entries_ = std::make_shared<PreferenceEntries>();
  mutable bool lent_ = false;
  std::uint64_t changeCount_ = 0;
  std::uint64_t savedChangeCount_ = 0;
};

// Throws std::invalid_argument when the store would refuse this key or value.
void validatePreference(const std::string& key, const PreferenceValue& value);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), the same rule the JSON writer applies.
bool isValidUtf8(const std::string& text);

}  // namespace narvo::core
