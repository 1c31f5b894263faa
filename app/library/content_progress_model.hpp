#pragma once
// One watch progress record: what it names, its JSON form, and when it counts as meaningful or
// watched. Pure values; any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
// The share of a duration that a position has seen (duration above 0).
double seenFraction(std::int64_t position, std::int64_t duration);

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

}  // namespace narvo::library
