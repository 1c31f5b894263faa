#pragma once
// The downloads screen's completed tab as it shows: the movies, and the episodes grouped by
// series. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/library/download_item.hpp"

namespace narvo::library {

struct SeriesGroup {
  std::string key;
  std::string title;  // the first episode's series title, else its title
  std::optional<std::string> thumbnailUrl;
  std::int64_t totalBytes = 0;
  std::vector<DownloadItem> episodes;  // season, then episode number, ascending
};

struct CompletedView {
  bool searching = false;  // the search has tokens: every group shows open
  std::vector<DownloadItem> movies;  // newest first
  std::vector<SeriesGroup> groups;   // by their newest episode, newest first
  bool empty() const { return movies.empty() && groups.empty(); }
};

}  // namespace narvo::library
