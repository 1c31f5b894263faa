/*
 * Derives from progress records what a continue-watching list needs: a key per movie or series,
 * whether a record is worth resuming, the item to show, and the keys that identify an item's
 * series. filterContinueWatching passes items in the given order to a ContinueWatchingSelection,
 * which does the choosing.
 */
#include "app/library/content_progress.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string_view>

#include "app/library/continue_watching_selection.hpp"

namespace narvo::library {

namespace {

constexpr std::int64_t kContinueSecondsLeft = 60;
constexpr double kContinueFraction = 0.95;

// Text of blanks only comes back empty, which the callers treat as no series at all.
std::string trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return std::string(text.substr(first, last - first + 1));
}

std::string lowered(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  // The root locale keeps keys independent of the user's language; Turkish rules would turn "I"
  // into a dotless letter.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}


}  // namespace

// All episodes of a series share one key: the series id " 12 " gives "series_12". Channels and
// episodes without a usable series id have none.
std::optional<std::string> watchedKeyFor(const ContentProgressModel& record) {
  switch (record.contentType) {
    case ContentType::movie:
      return "movie_" + record.contentId;
    case ContentType::episode: {
      if (!record.seriesId) return std::nullopt;
      std::string series = trimmed(*record.seriesId);
      if (series.empty()) return std::nullopt;
      return "series_" + series;
    }
    case ContentType::channel:
      return std::nullopt;
  }
  return std::nullopt;
}

bool isContinueCandidate(const ContentProgressModel& record) {
  if (!record.hasMeaningfulProgress()) return false;
  // Without a known duration the time left cannot be computed, so meaningful progress is enough.
  if (record.durationSeconds <= 0) return true;
  // Both limits must hold: at 560 of 600 seconds only 40 are left, so the record is out whatever
  // its fraction.
  return record.durationSeconds - record.positionSeconds >= kContinueSecondsLeft &&
         seenFraction(record.positionSeconds, record.durationSeconds) < kContinueFraction;
}

ContinueWatchingItem continueItemFromRecord(const ContentProgressModel& record) {
  ContinueWatchingItem item;
  item.id = record.contentId;
  item.contentType = record.contentType;
  item.title = record.contentTitle ? *record.contentTitle : record.contentId;
  item.progress = record;
  if (record.contentType != ContentType::channel) {
    item.seriesId = record.seriesId;
    item.seriesTitle = record.seriesTitle;
    item.seasonNumber = record.seasonNumber;
    item.episodeNumber = record.episodeNumber;
  }
  return item;
}

// The id 7 with the title "My Show" gives "series:7" and "series_title:my show"; the differing
// prefixes keep an id from matching a title.
std::vector<std::string> seriesKeysOf(const ContinueWatchingItem& item) {
  std::vector<std::string> keys;
  if (item.seriesId) {
    std::string id = trimmed(*item.seriesId);
    if (!id.empty()) keys.push_back("series:" + id);
  }
  if (item.seriesTitle) {
    std::string title = lowered(trimmed(*item.seriesTitle));
    if (!title.empty()) keys.push_back("series_title:" + title);
  }
  return keys;
}

std::vector<ContinueWatchingItem> filterContinueWatching(const std::vector<ContinueWatchingItem>& items) {
  ContinueWatchingSelection selection;
  for (const ContinueWatchingItem& item : items) {
    // Stops once the selection is full, so the order of items matters: later ones are not offered.
    if (selection.full()) break;
    selection.offer(item);
  }
  return selection.take();
}

}  // namespace narvo::library
