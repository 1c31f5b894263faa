#pragma once
#include <filesystem>
#include <mutex>

#include "app/core/storage/preferences_store.hpp"

namespace narvo::core {

// The two halves of savePreferencesFile, for callers that must stop in between (a crash test).
// Holds the process-wide save lock for its whole life; one writer per thread at a time.
class PreferencesFileWriter {
 public:
  explicit PreferencesFileWriter(std::filesystem::path file);
  PreferencesFileWriter(const PreferencesFileWriter&) = delete;
  PreferencesFileWriter& operator=(const PreferencesFileWriter&) = delete;
  // A temp file written but never committed stays behind, as it would after a crash.
  ~PreferencesFileWriter() = default;

  const std::filesystem::path& tempPath() const { return temp_; }
  // Writes and fsyncs the temp file, replacing a left-over one. Same exceptions as the save.
  void writeTemp(const PreferenceEntries& entries);
  // Renames the temp file over the target and fsyncs the folder. Requires writeTemp first.
  void commit();

 private:
  std::filesystem::path file_;
  std::filesystem::path temp_;
  std::unique_lock<std::mutex> lock_;
  bool written_ = false;
};

}  // namespace narvo::core
