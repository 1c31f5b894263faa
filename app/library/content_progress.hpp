#pragma once
// Watch progress records and the rules every screen applies to them: which records are worth
// keeping, when an item counts as watched, and which belong in the continue-watching row.
// Pure values and functions; any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace narvo::library {

enum class ContentType { movie, episode, channel };

// The value name ("movie", "episode", "channel").
const char* contentTypeName(ContentType type);
// "ContentType." followed by the value name.
std::string toString(ContentType type);
// "series" gives episode; a value name gives its value; anything else gives movie.
ContentType parseContentType(std::string_view text);

// Strips leading "episode_", "movie_" and "series_" until none stands at the front, so 42,
// movie_42 and episode_42 name one record.
std::string normalizeContentId(std::string_view id);

using ProgressTime = std::chrono::system_clock::time_point;

// Thrown by ContentProgressModel::fromJson for a record it cannot read.
class UnreadableProgress : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One progress record of one content for one server account; a new position is a new record.
struct ContentProgressModel {
  std::string contentId;  // normalised
  ContentType contentType = ContentType::movie;
  std::int64_t positionSeconds = 0;
  std::int64_t durationSeconds = 0;  // 0 when unknown (channels)
  ProgressTime lastUpdated{};        // written as local time
  std::string userId;                // the XtreamAccount id
  std::optional<std::string> contentTitle;
  std::optional<std::string> contentThumbnail;
  std::optional<std::string> seriesId;
  std::optional<std::string> seriesTitle;
  std::optional<std::int64_t> seasonNumber;
  std::optional<std::int64_t> episodeNumber;

  // The JSON text: camelCase keys, the optional ones only when set.
  std::string toJson() const;
  // Reads camelCase keys, then snake_case ones; strict about types (a fractional position is
  // an error). Throws UnreadableProgress. `now` fills a missing lastUpdated.
  static ContentProgressModel fromJson(std::string_view text, ProgressTime now);

  // Every channel record; a movie or episode from 15 s or above 2 % of its duration.
  bool hasMeaningfulProgress() const;
  // A duration, and under 120 s left or at least 92 % seen.
  bool isWatched() const;

  bool operator==(const ContentProgressModel&) const = default;
};

// The key a watched record adds to the account's watched set: "movie_" + id for a movie,
// "series_" + the trimmed series id for an episode that has one; nothing otherwise.
std::optional<std::string> watchedKeyFor(const ContentProgressModel& record);
// Meaningful, and no duration or at least 60 s left and under 95 %.
bool isContinueCandidate(const ContentProgressModel& record);

// One entry of the continue-watching list or of the recent-channel list.
struct ContinueWatchingItem {
  std::string id;
  ContentType contentType = ContentType::movie;
  std::optional<std::string> title;
  ContentProgressModel progress;
  std::optional<std::string> seriesId;
  std::optional<std::string> seriesTitle;
  std::optional<std::int64_t> seasonNumber;
  std::optional<std::int64_t> episodeNumber;

  bool operator==(const ContinueWatchingItem&) const = default;
};

// An entry made from a stored record: its title is the record's title, else the content id;
// channels carry no series fields.
ContinueWatchingItem continueItemFromRecord(const ContentProgressModel& record);

// "series:" + trimmed series id, then "series_title:" + trimmed lower-cased series title, each
// when not empty.
std::vector<std::string> seriesKeysOf(const ContinueWatchingItem& item);

inline constexpr std::size_t kContinueWatchingLimit = 20;
inline constexpr std::size_t kRecentChannelsLimit = 10;

// The continue-watching rule over a list in display order: candidates only, the first episode
// of each series, at most 20.
std::vector<ContinueWatchingItem> filterContinueWatching(const std::vector<ContinueWatchingItem>& items);

// The same rule taken one item at a time, for a caller that can stop making items once full.
class ContinueWatchingSelection {
 public:
  // Offers the next item in display order; true when the rule keeps it.
  bool offer(const ContinueWatchingItem& item);
  bool full() const { return kept_.size() >= kContinueWatchingLimit; }
  std::vector<ContinueWatchingItem> take() { return std::move(kept_); }

 private:
  std::vector<ContinueWatchingItem> kept_;
  std::unordered_set<std::string> taken_;
};

}  // namespace narvo::library
