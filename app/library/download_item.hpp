#pragma once
// One offline download of a movie or an episode, its JSON form and its saved list (one
// preference text per server account).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/errors/result.hpp"
#include "app/library/download_file_name.hpp"

namespace narvo::core {
class AppPreferences;
}

namespace narvo::library {

// Declaration order is the stored order of the names.
enum class DownloadStatus { pending, downloading, completed, failed, cancelled, paused };

const char* downloadStatusName(DownloadStatus status);
// "DownloadStatus." + the name.
std::string toString(DownloadStatus status);

inline constexpr std::size_t kMaxDownloadItems = 100;
inline constexpr const char* kDownloadsKeyPrefix = "narvo_downloads_v1_";
inline constexpr const char* kLegacyDownloadsKey = "narvo_downloads_v1";

namespace test {
struct DownloadItemTestAccess;
}

struct DownloadItem {
  std::string id;           // "movie_<id>" for a movie, the server's episode id for an episode
  std::string contentType;  // "movie" or "episode"
  std::optional<std::string> contaId;
  std::string title;
  std::optional<std::string> seriesTitle;
  std::optional<std::string> seriesId;
  std::optional<std::string> taskId;
  std::optional<int> seasonNumber;
  std::optional<int> episodeNumber;
  // In memory the address the transfer reads; saved with the account's credentials masked.
  std::string streamUrl;
  std::string fileExtension;
  std::optional<std::string> thumbnailUrl;
  std::optional<std::string> filePath;
  DownloadStatus status = DownloadStatus::pending;
  double progress = 0;
  std::optional<std::int64_t> totalBytes;
  std::optional<std::int64_t> downloadedBytes;
  std::chrono::system_clock::time_point createdAt = std::chrono::system_clock::now();
  std::optional<std::string> errorMessage;
  std::optional<double> speed;  // bytes per second; never saved

  // Keys in their fixed order; the stream URL goes out masked.
  std::string toJsonText() const;
  std::string displayName() const;
  bool fileExists() const;
  bool sameSeries(const DownloadItem& other) const;
  DownloadNameParts nameParts() const;
  // The id the stream address is built from ("42" for "movie_42") and its path kind.
  std::string streamId() const;
  std::string streamKind() const { return contentType == "movie" ? "movie" : "series"; }

 private:
  // The saved list reads its elements itself; the tests read one record with it.
  friend struct test::DownloadItemTestAccess;
  // Throws std::invalid_argument for a record that is not a download item.
  static DownloadItem fromJsonText(const std::string& text);
};

// A stream address with its user name and password replaced by "***", as saved.
std::string maskStreamUrl(const std::string& url);
bool isMaskedStreamUrl(const std::string& url);

}  // namespace narvo::library
