#pragma once
// The hand-over from the places that start a movie or an episode to the full-window player, and
// the three rules that build one: a catalogue movie, an episode with the rest of its season and
// the later seasons, an item of the downloads screen. The rules are plain functions over small
// views of the catalogue, progress and download data; callers run their own checks and the
// parental gate first, and store the recently watched entry themselves.
//
// A file URI is built only for a completed download whose file exists, and such an item is
// marked `fromDownload`: the player refuses any other item whose address names a local file.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/library/content_progress_model.hpp"
#include "app/library/download_item.hpp"
#include "app/playback/stream_url_guard.hpp"

namespace narvo::playback {

using library::ContentType;

struct PlaybackQueueItem {
  std::string id;  // where its watch progress is stored
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> imageUrl;
  std::string source;  // stream URL, or the file URI of a completed download
  std::optional<int> seasonNumber;
  std::optional<int> episodeNumber;
  bool fromDownload = false;  // source is the file of a completed download
  bool operator==(const PlaybackQueueItem&) const = default;
};

struct PlaybackRequest {
  ContentType kind = ContentType::movie;  // movie or episode
  std::vector<PlaybackQueueItem> queue;   // at least one
  std::size_t startIndex = 0;
  std::optional<std::chrono::seconds> startPosition;  // of the start item; none: its beginning
  std::optional<std::string> seriesId;
  std::optional<std::string> seriesTitle;
};

// What the rules read outside the catalogue item. Empty functions answer nothing.
struct PlaybackSources {
  // DownloadsProvider.offlineFileFor: the file of a completed download of that kind and id.
  std::function<std::optional<std::string>(const std::string& kind, const std::string& id)> offlineFileFor;
  // DownloadsProvider.completedFilePath: the file of the completed download with that id.
  std::function<std::optional<std::string>(const std::string& id)> completedFilePath;
  // XtreamProvider.buildStreamUrl.
  std::function<std::string(const std::string& streamId, const std::string& kind, const std::string& extension)>
      buildStreamUrl;
  // The stored position of a content id in whole seconds, when a record exists.
  std::function<std::optional<std::int64_t>(const std::string& contentId)> progressSeconds;
  // localFileExists when empty.
  LocalFileTest fileExists;
};

// "file://" and the path, percent-encoded.
std::string fileUriFor(const std::string& path);

// A catalogue movie: its downloaded file when one exists, else its stream; start at the explicit
// position, else at its stored progress, else at the beginning.
PlaybackRequest movieRequest(const catalogue::ContentItem& movie, std::optional<std::chrono::seconds> explicitStart,
                             const PlaybackSources& sources);

// One episode of the series info, as the details page reads it.
struct EpisodeView {
  std::optional<std::string> id;
  std::optional<int> season;
  std::optional<int> episodeNumber;  // "episode_num"; missing or not a number: none
  std::string title;
  std::optional<std::string> plot;        // "info"."plot"
  std::optional<std::string> movieImage;  // "info"."movie_image"
  std::string containerExtension;
};

struct SeriesView {
  std::string seriesId;
  std::string title;
  std::optional<std::string> poster;
  std::map<int, std::vector<EpisodeView>> seasons;  // the "episodes" map, keys read as integers
};

// The chosen episode with every episode of its season and of the later seasons, in order. None
// when the episode has no id or is not in that queue. `episodeTitle` builds the localized
// episode-number title for an episode without one.
std::optional<PlaybackRequest> episodeRequest(const SeriesView& series, const EpisodeView& chosen,
                                              std::int64_t resumeSeconds, std::optional<int> selectedSeason,
                                              const PlaybackSources& sources,
                                              const std::function<std::string(int)>& episodeTitle);

// What the downloads screen does with a tapped record.
struct DownloadPlay {
  bool fileMissing = false;                             // show the "file not available" toast
  std::optional<catalogue::ContentItem> catalogueMovie;  // play it through the movie rule
  std::optional<PlaybackRequest> request;               // open this
};

// `downloads`: every download record; `findMovie`: the catalogue movie for a stream id.
DownloadPlay downloadRequest(const library::DownloadItem& record, const std::vector<library::DownloadItem>& downloads,
                             const std::function<std::optional<catalogue::ContentItem>(const std::string&)>& findMovie,
                             const PlaybackSources& sources);

}  // namespace narvo::playback
