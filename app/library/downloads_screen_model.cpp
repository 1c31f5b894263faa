/*
 * Turns a snapshot of download items into what the downloads screen shows, keeping no state
 * between calls. splitDownloads comes first: its queue half decides the default tab and the bulk
 * buttons, its completed half goes through completedView to become movies and series groups, and
 * both halves feed the header summary. Tile texts are then built from single items or from the
 * groups completedView has filled. Wording goes through localizedText, which takes a message
 * lookup together with a Portuguese literal.
 */
#include "app/library/downloads_screen_model.hpp"

#include <algorithm>
#include <map>

#include "app/catalogue/search_text.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/date_format_locale.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/download_texts.hpp"

namespace narvo::library {

namespace {

using l10n::AppLocalizations;

// Empty parts are skipped, so a missing size or count never leaves a leading, trailing or doubled
// separator.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += kSeparadorDeInfo;
    out += p;
  }
  return out;
}

// Pairs compare season first, then episode, so (1, 10) sorts before (2, 1). A missing number
// counts as 0 and puts the episode ahead of numbered ones.
std::pair<int, int> episodeOrder(const DownloadItem& d) { return {d.seasonNumber.value_or(0), d.episodeNumber.value_or(0)}; }

// Pads 0 to 9 only: 7 gives "07" and 12 stays "12". The lower bound keeps a negative number from
// becoming "0-3".
std::string twoDigits(int n) { return n < 10 && n >= 0 ? "0" + std::to_string(n) : std::to_string(n); }

}  // namespace

// Items are copied, so the lists stay valid when the source vector changes, but they don't follow
// its updates. Any status other than completed lands in the queue, paused included.
DownloadLists splitDownloads(const std::vector<DownloadItem>& items) {
  DownloadLists lists;
  for (const auto& item : items) {
    (item.status == DownloadStatus::completed ? lists.completed : lists.queue).push_back(item);
  }
  return lists;
}

DownloadsTab shownTab(std::optional<DownloadsTab> choice, std::size_t queueCount) {
  if (choice) return *choice;
  return queueCount == 0 ? DownloadsTab::completed : DownloadsTab::queue;
}

// The final fallback gives an episode with no series data a group of its own instead of lumping
// all such episodes together.
std::string seriesGroupKey(const DownloadItem& episode) {
  if (episode.seriesId) return *episode.seriesId;
  if (episode.seriesTitle) return *episode.seriesTitle;
  return episode.id;
}

// Filters first, then separates movies from episodes, gathers episodes by series key, and sorts
// last. An empty search text lets every item through.
CompletedView completedView(const std::vector<DownloadItem>& completed, std::string_view searchText) {
  CompletedView view;
  std::string query = catalogue::normalizeSearchText(searchText);
  const auto first = query.find_first_not_of(" \t\n\r");
  // Trims both ends: for "  dark " first is 2 and the last kept index is 5, so 5 - 2 + 1 = 4
  // characters remain. A query of only whitespace becomes empty and does not count as searching.
  query = first == std::string::npos ? std::string() : query.substr(first, query.find_last_not_of(" \t\n\r") - first + 1);
  // Tokens are views, not copies, so query must stay alive and unchanged until the filtering loop
  // is done.
  const std::vector<std::string_view> tokens =
      query.empty() ? std::vector<std::string_view>{} : catalogue::tokenizeSearchText(query);
  view.searching = !tokens.empty();

  // The map iterates by key, so this vector preserves the input order, which decides between
  // groups whose newest dates are equal.
  std::vector<std::string> order;  // group keys in first-seen order
  std::map<std::string, SeriesGroup> groups;
  std::map<std::string, std::chrono::system_clock::time_point> newest;
  for (const auto& item : completed) {
    if (view.searching) {
      // Including the series title makes a search for the series name match all its episodes, even
      // when their own titles lack it.
      const std::string text = catalogue::normalizeSearchText(item.seriesTitle.value_or("") + " " + item.title);
      if (!catalogue::matchesSearchTokens(text, tokens)) continue;
    }
    if (item.contentType != "episode") {
      view.movies.push_back(item);
      continue;
    }
    const std::string key = seriesGroupKey(item);
    auto [it, fresh] = groups.try_emplace(key);
    if (fresh) {
      order.push_back(key);
      it->second.key = key;
      newest[key] = item.createdAt;
    } else {
      // Tracks the latest createdAt in the group, so one new episode lifts the whole series in the
      // final sort.
      newest[key] = std::max(newest[key], item.createdAt);
    }
    it->second.episodes.push_back(item);
  }
  std::stable_sort(view.movies.begin(), view.movies.end(),
                   [](const DownloadItem& a, const DownloadItem& b) { return a.createdAt > b.createdAt; });
  for (const auto& key : order) {
    // Each key appears once in order, so no group is read again after being moved from.
    SeriesGroup g = std::move(groups[key]);
    std::stable_sort(g.episodes.begin(), g.episodes.end(),
                     [](const DownloadItem& a, const DownloadItem& b) { return episodeOrder(a) < episodeOrder(b); });
    // A group exists only once an episode is added, so front() is valid. After the sort it is the
    // lowest-numbered episode, which lends the group its title and thumbnail. The reference must
    // not be used once g is moved.
    const DownloadItem& head = g.episodes.front();
    g.title = head.seriesTitle.value_or(head.title);
    g.thumbnailUrl = head.thumbnailUrl;
    // Unknown or negative sizes add 0, so the total covers only the sizes that are known.
    for (const auto& e : g.episodes) g.totalBytes += std::max<std::int64_t>(0, e.totalBytes.value_or(0));
    view.groups.push_back(std::move(g));
  }
  // Groups run newest first, while episodes inside them run in ascending order. The lookup relies
  // on each group still carrying the key set when it was created.
  std::stable_sort(view.groups.begin(), view.groups.end(), [&](const SeriesGroup& a, const SeriesGroup& b) {
    return newest[a.key] > newest[b.key];
  });
  return view;
}

// A search opens every group so that matches are visible. The expanded set is left untouched, so
// the user's own choices apply again once the search is cleared.
bool groupOpen(const CompletedView& view, const std::string& key, const std::set<std::string>& expanded) {
  return view.searching || expanded.contains(key);
}

// Zero counts and zero used space are left out, whereas free space appears whenever it is known,
// even at zero.
std::vector<std::string> summaryParts(const DownloadLists& lists, std::optional<std::int64_t> freeBytes) {
  std::vector<std::string> parts;
  const auto done = static_cast<std::int64_t>(lists.completed.size());
  const auto queued = static_cast<std::int64_t>(lists.queue.size());
  if (done > 0) {
    parts.push_back(localizedText([&](const AppLocalizations& m) { return m.downloadsCompletedCount(done); },
                                  std::to_string(done) + (done == 1 ? " concluído" : " concluídos")));
  }
  if (queued > 0) {
    parts.push_back(localizedText([&](const AppLocalizations& m) { return m.downloadsInProgressCount(std::to_string(queued)); },
                                  std::to_string(queued) + " em andamento"));
  }
  // Sums the sizes recorded on the items; the disk itself is not measured here.
  std::int64_t used = 0;
  for (const auto& c : lists.completed) used += std::max<std::int64_t>(0, c.totalBytes.value_or(0));
  if (used > 0) {
    const std::string size = sizeText(used);
    parts.push_back(localizedText([&](const AppLocalizations& m) { return m.diskSpaceUsed(size); }, size + " usados"));
  }
  if (freeBytes) {
    std::string size = sizeText(*freeBytes);
    // An empty size text would leave the label without a figure, so it is replaced by "0 B".
    if (size.empty()) size = "0 B";
    parts.push_back(
        localizedText([&](const AppLocalizations& m) { return m.diskSpaceFree(size); }, size + " livres no disco"));
  }
  return parts;
}

std::string summaryLine(const DownloadLists& lists, std::optional<std::int64_t> freeBytes) {
  const auto parts = summaryParts(lists, freeBytes);
  // With both lists empty but free space known there is still one part, so the subtitle shows only
  // when free space is unknown too.
  if (parts.empty())
    return localizedText([](const AppLocalizations& m) { return m.downloadsSubtitle(); }, "Filmes e episódios salvos");
  return joined(parts);
}

// Pending items count as well as running ones. A mixed queue can satisfy both this and
// showResumeAll; an empty queue satisfies neither.
bool showPauseAll(const std::vector<DownloadItem>& queue) {
  return std::any_of(queue.begin(), queue.end(), [](const DownloadItem& d) {
    return d.status == DownloadStatus::downloading || d.status == DownloadStatus::pending;
  });
}

bool showResumeAll(const std::vector<DownloadItem>& queue) {
  return std::any_of(queue.begin(), queue.end(), [](const DownloadItem& d) { return d.status == DownloadStatus::paused; });
}

std::string episodeBadge(const DownloadItem& item) {
  if (item.contentType != "episode" || !item.seasonNumber || !item.episodeNumber) return "";
  return "T" + twoDigits(*item.seasonNumber) + " E" + twoDigits(*item.episodeNumber);
}

// A non-empty badge proves that both numbers are set, which makes the dereferences below valid.
// The localized tag gets them unpadded: season 1, episode 2 passes "1" and "2", while the fallback
// reads "T01 E02".
std::string episodeTag(const DownloadItem& item) {
  std::string badge = episodeBadge(item);
  if (badge.empty()) return badge;
  if (auto t = l10n::currentLocalizations())
    return t->seasonEpisodeShort(std::to_string(*item.seasonNumber), std::to_string(*item.episodeNumber));
  return badge;
}

std::string completedTileTitle(const DownloadItem& item) {
  return item.contentType == "episode" ? item.title : item.displayName();
}

// The date is formatted before the lookup because both the message and the literal need it. If the
// size text is empty, the line holds the date alone.
std::string completedTileInfoLine(const DownloadItem& item) {
  const std::string date = l10n::formatDate(item.createdAt, "yMd", l10n::dateFormatLocale(displayLocale()));
  return joined({sizeText(item.totalBytes),
                 localizedText([&](const AppLocalizations& m) { return m.downloadedOn(date); }, "Baixado em " + date)});
}

// Relies on totalBytes already being summed by completedView; it is not recomputed from the
// episodes here.
std::string seriesTileInfoLine(const SeriesGroup& group) {
  const auto n = static_cast<std::int64_t>(group.episodes.size());
  return joined({localizedText([&](const AppLocalizations& m) { return m.episodeCount(n); },
                               std::to_string(n) + (n == 1 ? " episódio" : " episódios")),
                 sizeText(group.totalBytes)});
}

// failureMessage stays unset unless notRemoved is positive, so its presence alone tells the caller
// whether a second text is needed.
DeleteAllOutcome deleteAllOutcome(int processed, int notRemoved) {
  DeleteAllOutcome out;
  out.message = localizedText([&](const AppLocalizations& m) { return m.completedDownloadsRemovedCount(processed); },
                              std::to_string(processed) + " downloads concluídos removidos.");
  if (notRemoved > 0) {
    out.failureMessage =
        localizedText([&](const AppLocalizations& m) { return m.downloadsNotRemovedCount(notRemoved); },
                      std::to_string(notRemoved) + " downloads não puderam ser removidos.");
  }
  return out;
}

namespace screen_texts {
// Like the other functions in this namespace, this looks its text up on every call. A caller that
// stores the result keeps the old wording after a language change until it asks again.
std::string title() {
  return localizedText([](const AppLocalizations& m) { return m.downloadsTitle(); }, "Downloads");
}
std::string queueTab() {
  return localizedText([](const AppLocalizations& m) { return m.downloadsInProgressTab(); }, "Em andamento");
}
std::string completedTab() {
  return localizedText([](const AppLocalizations& m) { return m.downloadsCompletedTab(); }, "Concluídos");
}
std::string pauseAll() {
  return localizedText([](const AppLocalizations& m) { return m.pauseAllDownloads(); }, "Pausar tudo");
}
std::string resumeAll() {
  return localizedText([](const AppLocalizations& m) { return m.resumeAllDownloads(); }, "Retomar tudo");
}
std::string openFolder() {
  return localizedText([](const AppLocalizations& m) { return m.openDownloadsFolder(); }, "Abrir pasta");
}
std::string searchHint() {
  return localizedText([](const AppLocalizations& m) { return m.searchDownloadsHint(); }, "Buscar nos downloads");
}
std::string deleteAll() {
  return localizedText([](const AppLocalizations& m) { return m.clearCompletedDownloads(); }, "Limpar concluídos");
}
std::string deleteAllTitle() {
  return localizedText([](const AppLocalizations& m) { return m.removeCompletedDownloadsQuestion(); },
                       "Remover todos os downloads concluídos?");
}
std::string deleteAllMessage() {
  return localizedText([](const AppLocalizations& m) { return m.removeCompletedDownloadsMessage(); },
                       "Os arquivos serão apagados deste computador.");
}
std::string emptyTitle() {
  return localizedText([](const AppLocalizations& m) { return m.noDownloadsYet(); }, "Nenhum download ainda");
}
std::string emptyHint() {
  return localizedText([](const AppLocalizations& m) { return m.noDownloadsHint(); },
                       "Baixe filmes e episódios para assistir offline");
}
std::string noResults() {
  return localizedText([](const AppLocalizations& m) { return m.noResultsFound(); }, "Nenhum resultado encontrado");
}
}  // namespace screen_texts

}  // namespace narvo::library
