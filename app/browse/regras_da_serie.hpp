#pragma once
// The series page's rules over the server's series info ("info", "seasons", "episodes"): the
// seasons and their episodes, each episode's title, picture, duration and watched state, the
// episode to continue with, the download item of an episode, the size estimate of a season
// download, and the episode views the play queue is built from. Pure functions; any thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/library/content_progress_model.hpp"
#include "app/library/download_item.hpp"
#include "app/playback/playback_request.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::browse {

// The "info" map of the series info; null when it is not a map.
const engine::EncodableMap* seriesInfoMap(const engine::EncodableMap* seriesInfo);
// The keys of "episodes" that are whole numbers, ascending, once each.
std::vector<int> seasonNumbers(const engine::EncodableMap* seriesInfo);
// The map elements under the season's key, sorted by "episode_num" (missing or not a number: 0;
// equal numbers keep their order).
std::vector<engine::EncodableMap> episodesOfSeason(const engine::EncodableMap* seriesInfo, int season);

// Small readers of one episode map.
std::optional<std::string> episodeId(const engine::EncodableMap& episode);      // "id" as text, non-empty
std::optional<int> episodeSeason(const engine::EncodableMap& episode);          // "season"
std::optional<int> episodeNumberOf(const engine::EncodableMap& episode);        // "episode_num"
std::string episodeExtension(const engine::EncodableMap& episode);              // trimmed, else "mp4"
std::optional<std::string> episodePlot(const engine::EncodableMap& episode);    // info "plot", trimmed, non-empty

// The trimmed "title", else `legenda` of the episode number (0 when missing).
std::string episodeTitle(const engine::EncodableMap& episode, const std::function<std::string(int)>& legenda);
// The info "movie_image" when non-empty, else the series poster.
std::optional<std::string> episodeImage(const engine::EncodableMap& episode, const std::optional<std::string>& seriesPoster);
// Info "duration_secs" above 0; else info "duration" as 2 or 3 ':' parts that are all numbers,
// folded base 60, when above 0; else none.
std::optional<std::int64_t> episodeDurationSeconds(const engine::EncodableMap& episode);
// A record whose duration is above 0 and that is watched by the progress rule; false without one.
bool isEpisodeWatched(const std::optional<library::ContentProgressModel>& record);

struct ContinueTarget {
  engine::EncodableMap episode;
  std::int64_t positionSeconds = 0;
  bool resume = false;
};
// `registro` answers the meaningful record of a normalised episode id (the provider's memory
// read, which also makes the record the most recent). The newest unfinished episode, resumed;
// else the episode after the last watched one in series order, or the first episode when none
// is watched or the final one was; none without episodes.
std::optional<ContinueTarget> continueTarget(
    const engine::EncodableMap* seriesInfo,
    const std::function<std::optional<library::ContentProgressModel>(const std::string&)>& registro);
// The continue target's season when it is one of the seasons, else the first season.
std::optional<int> initialSeason(const std::vector<int>& seasons, const std::optional<ContinueTarget>& target);

// What an episode's download and play queue need of the series.
struct SerieDoEpisodio {
  std::string seriesId;
  std::string title;  // the series' display name
  std::optional<std::string> poster;
  std::optional<int> selectedSeason;
};
// A pending download of the episode; `urlDoStream` is XtreamProvider.buildStreamUrl. Throws
// std::invalid_argument for an episode without an id.
library::DownloadItem buildEpisodeDownload(
    const engine::EncodableMap& episode, const SerieDoEpisodio& serie,
    const std::function<std::string(const std::string& id, const std::string& kind, const std::string& ext)>& urlDoStream,
    const std::function<std::string(int)>& legenda, std::chrono::system_clock::time_point agora);

// The series info as the queue rule reads it.
playback::SeriesView seriesViewOf(const engine::EncodableMap* seriesInfo, const SerieDoEpisodio& serie,
                                  const std::function<std::string(int)>& legenda);
playback::EpisodeView episodeViewOf(const engine::EncodableMap& episode, const std::function<std::string(int)>& legenda);

// Duration x bitrate (kbit/s) / 8 in bytes, when info "bitrate" and "duration_secs" are both
// above 0. 64-bit all through: a long episode at a high rate passes 2^32 bytes.
std::optional<std::int64_t> estimateEpisodeSize(const engine::EncodableMap& episode);
// All episodes x the mean of the known estimates; none when none is known.
std::optional<std::int64_t> estimateEpisodesSize(const std::vector<engine::EncodableMap>& episodes);
// From 1 GiB: GiB with at most one decimal and " GB"; below: MiB rounded up (at least 1) and
// " MB". `formatar` writes a number with a given count of decimals in the locale's form.
std::string formatDownloadSize(std::int64_t bytes, const std::function<std::string(double, int)>& formatar);

// The margin kept free beside a season download's estimate.
inline constexpr std::int64_t kSeasonFreeMargin = 50LL << 20;
// True when the estimate and the margin exceed the known free space.
bool seasonExceedsFreeSpace(std::int64_t estimate, std::optional<std::int64_t> freeBytes);

}  // namespace narvo::browse
