#pragma once
// The rules every screen applies to watch progress records: which count as watched and which
// belong in the continue-watching row. Pure values and functions; any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/library/content_progress_model.hpp"

namespace narvo::library {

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

}  // namespace narvo::library
