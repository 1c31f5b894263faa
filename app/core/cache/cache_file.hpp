#pragma once
// The cache file format: one compact JSON object
//   {"timestamp":<ms since 1970 UTC>,"schemaVersion":2,"appBuild":"<build>","data":<array|object>}
// with the members in that order. "timestamp" comes first so that the age of a file can be read
// from its first 64 bytes without decoding it. Readers accept schema 1 (no "schemaVersion") and 2.
//
// Everything here is synchronous and may run on any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/encodable_value.hpp"

namespace narvo::core {

inline constexpr std::int64_t kCacheSchemaVersion = 2;
inline constexpr std::size_t kCacheHeadBytes = 64;

// Appends '{' and the members before "data", then "\"data\":".
void appendCacheFileHead(std::string& out, std::int64_t timestampMs, std::int64_t schemaVersion,
                         const std::optional<std::string>& appBuild);

// The integer (an optional '-' and digits) of the top-level object's first "timestamp" in the
// file's first 64 bytes, as the full decode reads it; nullopt when there is none, it is no
// integer, it does not fit, the window cannot tell, or the file cannot be read.
std::optional<std::int64_t> readCacheTimestamp(const std::filesystem::path& file) noexcept;
// The same, of a head already read; `cutShort` when the file goes on past it.
std::optional<std::int64_t> cacheTimestampOfHead(std::string_view head, bool cutShort) noexcept;

// True when a file stamped timestampMs is older than maxAgeMs at nowMs. A negative stamp was
// never written by us and counts as expired (it would otherwise overflow the age).
bool cacheAgeExceeds(std::int64_t nowMs, std::int64_t timestampMs, std::int64_t maxAgeMs) noexcept;

// What the map writer is handed: a copy of everything it needs.
struct MapCacheFileRequest {
  std::filesystem::path path;
  std::int64_t timestampMs = 0;
  std::int64_t schemaVersion = kCacheSchemaVersion;
  std::optional<std::string> appBuild;  // the member is left out when absent
  engine::EncodableMap data;
};

// Cache files are private to the user, like the folder (0700) that holds them.
inline constexpr unsigned kCacheFileMode = 0600;

// Encodes the request's file and puts it in place through ReplacementFile (replacement_file.hpp): a
// private temporary file of its own, flushed, then renamed over `path`. Throws on failure (the
// temporary file is removed and the previous file stays).
void writeMapCacheFile(const MapCacheFileRequest& request);

}  // namespace narvo::core
