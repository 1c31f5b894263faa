#pragma once
// The preferences file: one JSON object, each member {"type": ..., "value": ...} so that an int and
// a double, or a text and a one-item list, come back as what they were.
//
//   {"volume": {"type": "double", "value": 0.5}, "recent": {"type": "stringList", "value": ["a"]}}
//
// Types: "bool", "int" (int64), "double" (finite), "string", "stringList".
//
// Everything here is blocking file I/O with no shared state apart from the save lock, meant to run
// on a worker thread with copies of the data (PreferencesStore::snapshot()).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/storage/preferences_store.hpp"

namespace narvo::core {

// Lives in applicationSupportDirectory().
inline constexpr const char* kPreferencesFileName = "preferences.json";

enum class PreferencesLoadStatus {
  loaded,     // the whole file was read
  missing,    // there was no file; entries are empty
  partial,    // some members were malformed and skipped (skippedKeys); the rest were read
  keptAside,  // the file was corrupt or unreadable and was renamed to keptAsidePath; entries empty
  corrupt,    // the same, but the rename failed too (detail says why); entries empty
};

struct PreferencesLoadResult {
  PreferenceEntries entries;
  PreferencesLoadStatus status = PreferencesLoadStatus::missing;
  // Members skipped by a partial load, sorted by key.
  std::vector<std::string> skippedKeys;
  // Where a corrupt file now is: "<file>.corrupt-<UTC time as 20240131T120501Z>" (a "-2", "-3"...
  // suffix when that name is taken). The file is never deleted.
  std::optional<std::filesystem::path> keptAsidePath;
  // Why the file or its members were refused, for the log; empty when status is loaded or missing.
  std::string detail;
};

// Never throws for the file's content or an I/O failure: the store starts from what could be
// read. A left-over "<file>.tmp" from an interrupted save is ignored.
PreferencesLoadResult loadPreferencesFile(const std::filesystem::path& file);

// Replaces the file atomically: writes "<file>.tmp" in the same folder (mode 0600), fsyncs it,
// renames it over the file and fsyncs the folder, so a crash leaves either the old or the new file,
// never a torn one. Creates the folder when missing. Saves from several threads are serialised;
// the one that runs last wins, so callers that care about order keep one save in flight.
// Throws std::system_error on an I/O failure (the old file is then untouched) and
// std::invalid_argument for an entry PreferencesStore would refuse.
void savePreferencesFile(const std::filesystem::path& file, const PreferenceEntries& entries);

}  // namespace narvo::core
