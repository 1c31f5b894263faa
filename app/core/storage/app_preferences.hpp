#pragma once
// The process's preferences store, opened once and saved in the background after changes.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/preferences_store.hpp"

namespace narvo::core {

// Main thread only. Reads answer from memory; every change schedules a save of the whole store
// on the I/O pool (one save in flight; changes made meanwhile go into the next one).
class AppPreferences {
 public:
  // The store in "<application support>/preferences.json". The file is read on a worker the
  // first time; every caller shares that load. Never fails for a bad file (it is kept aside and
  // logged), only when the folder cannot be created.
  static Task<AppPreferences*> instance();
  // A store on its own file, for tests and tools; the caller owns it.
  static Task<std::shared_ptr<AppPreferences>> open(std::filesystem::path file);

  std::optional<bool> getBool(const std::string& key) const { return store_.getBool(key); }
  std::optional<std::int64_t> getInt(const std::string& key) const { return store_.getInt(key); }
  std::optional<double> getDouble(const std::string& key) const { return store_.getDouble(key); }
  std::optional<std::string> getString(const std::string& key) const { return store_.getString(key); }
  std::optional<StringList> getStringList(const std::string& key) const { return store_.getStringList(key); }
  bool containsKey(const std::string& key) const { return store_.containsKey(key); }
  std::vector<std::string> keys() const { return store_.keys(); }
  std::vector<std::string> keySuffixes(const std::string& prefix, const std::optional<std::string>& after = std::nullopt,
                                       std::size_t limit = SIZE_MAX) const {
    return store_.keySuffixes(prefix, after, limit);
  }

  // Setters throw std::invalid_argument as PreferencesStore's do.
  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, std::int64_t value);
  void setDouble(const std::string& key, double value);
  void setString(const std::string& key, std::string value);
  void setStringList(const std::string& key, StringList value);
  void remove(const std::string& key);
  void clear();

  // Completes once everything changed before the call is on disk (or its save failed: save
  // failures are logged, never thrown, and retried with the next change).
  Task<void> flush();

  const std::filesystem::path& file() const { return file_; }

  explicit AppPreferences(std::filesystem::path file, PreferencesStore store);

 private:
  void afterChange();
  static Task<void> saveLoop(std::shared_ptr<AppPreferences> self);

  std::filesystem::path file_;
  PreferencesStore store_;
  bool saving_ = false;
  std::weak_ptr<AppPreferences> self_;
  std::vector<Completer<void>> waiters_;

  friend Task<std::shared_ptr<AppPreferences>> openShared(std::filesystem::path file);
};

}  // namespace narvo::core
