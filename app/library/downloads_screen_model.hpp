#pragma once
// The downloads screen's derived lists as plain functions: the two tabs and which one shows,
// the completed tab's search, movies and series groups with their order, the header's summary
// and bulk buttons, and the tiles' texts. Main thread (texts read the current message set).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/completed_view.hpp"
#include "app/library/download_item.hpp"

namespace narvo::library {

enum class DownloadsTab { queue, completed };

// Every item that is not completed, in the provider's order, and the completed ones.
struct DownloadLists {
  std::vector<DownloadItem> queue;
  std::vector<DownloadItem> completed;
};
DownloadLists splitDownloads(const std::vector<DownloadItem>& items);

// The user's choice, else the completed tab when the queue is empty, else the queue.
DownloadsTab shownTab(std::optional<DownloadsTab> choice, std::size_t queueCount);

// seriesId, else seriesTitle, else the item id.
std::string seriesGroupKey(const DownloadItem& episode);

// The completed items matching the search text (series title, a space and title, normalised).
CompletedView completedView(const std::vector<DownloadItem>& completed, std::string_view searchText);

bool groupOpen(const CompletedView& view, const std::string& key, const std::set<std::string>& expanded);

// The header's summary parts: completed count, queued count, used space, free space.
std::vector<std::string> summaryParts(const DownloadLists& lists, std::optional<std::int64_t> freeBytes);
// Joined, or the empty-list text when there is no part.
std::string summaryLine(const DownloadLists& lists, std::optional<std::int64_t> freeBytes);

bool showPauseAll(const std::vector<DownloadItem>& queue);
bool showResumeAll(const std::vector<DownloadItem>& queue);

// "T01 E02" for an episode with both numbers, else empty.
std::string episodeBadge(const DownloadItem& item);
// The badge a tile shows: the message set's season-episode tag where a set is in force (one
// episode label a language: "S1 · E2" in English), else episodeBadge.
std::string episodeTag(const DownloadItem& item);
// The tile's title: an episode's own title, else the display name.
std::string completedTileTitle(const DownloadItem& item);
// Size and the downloaded-on date ("yMd" of the locale), joined.
std::string completedTileInfoLine(const DownloadItem& item);
// Episode count and total size, joined.
std::string seriesTileInfoLine(const SeriesGroup& group);

// The toast after deleting every completed download: the count processed, and how many of them
// could not be removed when some could not.
struct DeleteAllOutcome {
  std::string message;
  std::optional<std::string> failureMessage;
};
DeleteAllOutcome deleteAllOutcome(int processed, int notRemoved);

namespace screen_texts {
std::string title();
std::string queueTab();
std::string completedTab();
std::string pauseAll();
std::string resumeAll();
std::string openFolder();
std::string searchHint();
std::string deleteAll();
std::string deleteAllTitle();
std::string deleteAllMessage();
std::string emptyTitle();
std::string emptyHint();
std::string noResults();
}  // namespace screen_texts

}  // namespace narvo::library
