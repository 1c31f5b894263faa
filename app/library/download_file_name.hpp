#pragma once
// How a download's file is named: the stem from the title (and the series, season and episode
// of an episode), cleaned so it is a safe single file name, and a known video extension.
#include <optional>
#include <string>
#include <string_view>

namespace narvo::library {

// The item fields the name is made of (those of a download item).
struct DownloadNameParts {
  std::string contentType;  // "movie", "episode", ...
  std::string title;
  std::optional<std::string> seriesTitle;
  std::optional<int> seasonNumber;
  std::optional<int> episodeNumber;
  std::string fileExtension;
};

// Longest file name sanitizeFileName gives, in UTF-8 bytes, so that "<id prefix><name>.parcial"
// stays under the file systems' 255-byte limit.
inline constexpr std::size_t kMaxFileNameBytes = 200;

// "<series> S01E03 - <title>.<ext>" for an episode with a series title, "<title>.<ext>" otherwise.
std::string downloadFileName(const DownloadNameParts& item);
// Trimmed, lower-cased, one leading "." removed; "mp4" unless it is a known video extension.
std::string downloadFileExtension(std::string_view extension);
// A single file name without separators, control or invisible characters, never "." or "..",
// at most 120 code points and kMaxFileNameBytes bytes; "video" when nothing is left; reserved
// device names get "_" in front. Invalid UTF-8 bytes are dropped.
std::string sanitizeFileName(std::string_view text);

}  // namespace narvo::library
