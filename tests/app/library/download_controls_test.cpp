// The download controls' tables and the downloads screen's derived lists, in English.
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.hpp"
#include "app/library/completed_view.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/downloads_screen_model.hpp"

namespace narvo::library {
namespace {

using namespace std::chrono_literals;
using S = DownloadStatus;

// The texts under test come from a message set that is shared by the whole process. Each test
// starts with the English one and clears it afterwards, so a language chosen by one test cannot
// leak into the next.
class DownloadControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en"))); }
  void TearDown() override { l10n::setCurrentLocalizations(nullptr); }

  // Sizes, speed, file path and error message stay unset, which is itself a case for the row
  // functions. Tests add the ones they need.
  static DownloadItem item(S status, double progress = 0, std::string type = "movie") {
    DownloadItem d;
    d.id = type == "movie" ? "movie_1" : "ep1";
    d.contentType = type;
    d.title = "Dune";
    d.status = status;
    d.progress = progress;
    return d;
  }
};

// An absent download, a failed one and a cancelled one all show the same button, so a failure is
// not visible here. Only a running download has the progress line; a paused one puts its
// percentage in the label instead.
TEST_F(DownloadControlsTest, MovieButtonPerStatus) {
  struct Case {
    std::optional<S> status;
    double progress;
    const char* label;
    const char* icon;
    DownloadClick click;
    bool line;
  };
  const Case cases[] = {
      {S::completed, 1, "Downloaded", "download_done_rounded", DownloadClick::deleteFile, false},
      {S::downloading, 0.416, "42%", "close_rounded", DownloadClick::cancel, true},
      {S::pending, 0, "Queued", "close_rounded", DownloadClick::cancel, false},
      {S::paused, 0.416, "Paused \u00B7 42%", "play_arrow_rounded", DownloadClick::resume, false},
      {S::failed, 0.3, "Download", "download_rounded", DownloadClick::start, false},
      {S::cancelled, 0, "Download", "download_rounded", DownloadClick::start, false},
      {std::nullopt, 0, "Download", "download_rounded", DownloadClick::start, false},
  };
  for (const auto& c : cases) {
    // Wrapping the item in an optional gives both arms of the conditional a common type, and the
    // empty arm stands for a movie that has no download.
    auto s = movieDownloadButtonState(c.status ? std::optional(item(*c.status, c.progress)) : std::nullopt);
    EXPECT_EQ(s.label, c.label);
    EXPECT_EQ(s.icon, c.icon) << c.label;
    EXPECT_EQ(s.click, c.click) << c.label;
    EXPECT_EQ(s.progressLine, c.line) << c.label;
  }
  // The label rounds to 42%, but the line gets the fraction unrounded.
  EXPECT_DOUBLE_EQ(movieDownloadButtonState(item(S::downloading, 0.416)).lineValue, 0.416);
}

// This differs from the movie button in three ways. A pending episode looks like a running one and
// shows its percentage, a click on an idle button enqueues instead of starting, and the colour is
// left unset when there is nothing to highlight.
TEST_F(DownloadControlsTest, EpisodeButtonPerStatus) {
  struct Case {
    std::optional<S> status;
    const char* icon;
    std::optional<std::uint32_t> colour;
    const char* tooltip;
    DownloadClick click;
  };
  const Case cases[] = {
      {S::completed, "download_done_rounded", kCorDeDownload, "Remove", DownloadClick::deleteFile},
      {S::downloading, "close_rounded", kCorDeDownload, "Downloading…  42%", DownloadClick::cancel},
      {S::pending, "close_rounded", kCorDeDownload, "Downloading…  42%", DownloadClick::cancel},
      {S::paused, "play_circle_outline_rounded", kCorDePausa, "Paused", DownloadClick::resume},
      {S::failed, "download_rounded", std::nullopt, "Download", DownloadClick::enqueue},
      {std::nullopt, "download_rounded", std::nullopt, "Download", DownloadClick::enqueue},
  };
  for (const auto& c : cases) {
    auto s = episodeDownloadButtonState(c.status ? std::optional(item(*c.status, 0.416, "episode")) : std::nullopt);
    EXPECT_EQ(s.icon, c.icon) << c.tooltip;
    EXPECT_EQ(s.colour, c.colour) << c.tooltip;
    EXPECT_EQ(s.tooltip, c.tooltip);
    EXPECT_EQ(s.click, c.click) << c.tooltip;
  }
}

// The button rounds to nearest, so 0.995 already reads 100, while the row cuts down and keeps
// 0.999 at 99. Plain truncation would not do for the row: 0.29 * 100 is 28.999999999999996 in a
// double and would show 28, where 29 is expected. Values above 1 are capped at 100.
TEST_F(DownloadControlsTest, PercentsRoundForTheButtonAndDownForTheRow) {
  EXPECT_EQ(buttonPercent(0.416), 42);
  EXPECT_EQ(rowPercent(0.416), 41);
  EXPECT_EQ(rowPercent(0.29), 29);
  EXPECT_EQ(buttonPercent(0.995), 100);
  EXPECT_EQ(rowPercent(0.999), 99);
  EXPECT_EQ(rowPercent(1.7), 100);
}

// Status is weighed together with the total size. Failed and cancelled rows get the status line
// and pending rows a bare track even when the total is known. Running and paused rows need a total
// above zero for a determinate bar. Without one, a running row turns indeterminate, since bytes
// still arrive, and a paused row falls back to the track. A total of 0 counts as unknown.
TEST_F(DownloadControlsTest, RowBarModes) {
  struct Case {
    S status;
    std::optional<std::int64_t> total;
    double progress;
    std::optional<std::int64_t> received;
    RowBarMode mode;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {S::downloading, 1000, 0.5, 500, RowBarMode::determinate, kCorDaBarra},
      {S::downloading, 1000, 0, std::nullopt, RowBarMode::determinate, kCorDaBarra},  // running counts
      {S::paused, 1000, 0.4, 400, RowBarMode::determinate, kCorSecundaria},
      {S::downloading, std::nullopt, 0, 5000, RowBarMode::indeterminate, kCorDaBarra},
      {S::downloading, 0, 0, 5000, RowBarMode::indeterminate, kCorDaBarra},
      {S::pending, 1000, 0, std::nullopt, RowBarMode::trackOnly, kCorDaBarra},
      {S::pending, std::nullopt, 0, std::nullopt, RowBarMode::trackOnly, kCorDaBarra},
      {S::paused, std::nullopt, 0.4, 400, RowBarMode::trackOnly, kCorDaBarra},
      {S::failed, 1000, 0.5, 500, RowBarMode::statusLine, kCorDaBarra},
      {S::cancelled, 1000, 0, 0, RowBarMode::statusLine, kCorDaBarra},
  };
  // The rows have no names, so their index identifies a failing one.
  int i = 0;
  for (const auto& c : cases) {
    auto d = item(c.status, c.progress);
    d.totalBytes = c.total;
    d.downloadedBytes = c.received;
    auto bar = taskRowBar(d);
    EXPECT_EQ(bar.mode, c.mode) << "case " << i;
    // Colour and value carry meaning only for a determinate bar, so those columns are ignored in
    // the other rows of the table.
    if (bar.mode == RowBarMode::determinate) {
      EXPECT_EQ(bar.colour, c.colour) << "case " << i;
      EXPECT_DOUBLE_EQ(bar.value, c.progress) << "case " << i;
    }
    ++i;
  }
}

// The text keeps the two largest units at most and drops the rest: 3725 s is one hour plus 125 s,
// which gives 2 min and loses 5 s. Seconds appear only below one minute, so 3599 s reads 59 min
// and is not rounded up to an hour.
TEST_F(DownloadControlsTest, RemainingTimeTexts) {
  EXPECT_EQ(remainingTimeText(3725), "1h 2min left");
  EXPECT_EQ(remainingTimeText(45), "45 s left");
  EXPECT_EQ(remainingTimeText(600), "10 min left");
  EXPECT_EQ(remainingTimeText(59), "59 s left");
  EXPECT_EQ(remainingTimeText(3599), "59 min left");

  auto d = item(S::downloading, 0.5);
  d.totalBytes = 1000;
  d.downloadedBytes = 499;
  d.speed = 100;
  EXPECT_EQ(remainingSeconds(d), 6);  // 5.01 s rounded up
  // No estimate exists once nothing is left to fetch. The same holds for a speed of zero, which
  // could not be divided by, and for a speed that was never measured.
  d.downloadedBytes = 1000;
  EXPECT_FALSE(remainingSeconds(d));
  d.downloadedBytes = 10;
  d.speed = 0;
  EXPECT_FALSE(remainingSeconds(d));
  d.speed.reset();
  EXPECT_FALSE(remainingSeconds(d));
}

TEST_F(DownloadControlsTest, InfoLineParts) {
  auto d = item(S::downloading, 0.416);
  d.totalBytes = 1000 * 1024;
  d.downloadedBytes = 416 * 1024;
  d.speed = 2048;
  // 584 KB remain, which is 598016 bytes; at 2048 bytes a second that takes 292 s, shown as 4 min.
  // The percentage is the row's own, cut down from 41.6 to 41.
  EXPECT_EQ(taskRowInfoParts(d),
            (std::vector<std::string>{"41%", "416.0 KB of 1,000.0 KB", "2.0 KB/s", "4 min left"}));

  d.status = S::paused;
  d.speed.reset();
  // When paused, the status word stands where speed and remaining time were, while percentage and
  // sizes stay.
  EXPECT_EQ(taskRowInfoLine(d), "41%  \u00B7  416.0 KB of 1,000.0 KB  \u00B7  Paused");

  auto unknown = item(S::downloading);
  unknown.downloadedBytes = 5000;
  EXPECT_EQ(taskRowInfoParts(unknown), (std::vector<std::string>{"0%"}));  // no received-of-total

  auto noReceived = item(S::downloading);
  noReceived.totalBytes = 2048;
  // The opposite gap is handled differently: with a known total, a missing received count is shown
  // as 0 B and the sizes stay.
  EXPECT_EQ(taskRowInfoParts(noReceived)[1], "0 B of 2.0 KB");

  EXPECT_EQ(taskRowInfoLine(item(S::pending)), "Queued");
  EXPECT_EQ(taskRowInfoLine(item(S::completed)), "Starting...");  // no part: the waiting text
}

// Only a failed or cancelled row has a status line; a running one returns nothing. A stored error
// message replaces the general failure text.
TEST_F(DownloadControlsTest, StatusLineAndRowButtons) {
  auto failed = item(S::failed);
  EXPECT_EQ(taskRowStatusLine(failed)->text, "Download Failed");
  EXPECT_EQ(taskRowStatusLine(failed)->colour, kCorDeFalha);
  failed.errorMessage = "Content unavailable on the server (HTTP 404).";
  EXPECT_EQ(taskRowStatusLine(failed)->text, *failed.errorMessage);
  EXPECT_EQ(taskRowStatusLine(item(S::cancelled))->icon, "block_rounded");
  EXPECT_FALSE(taskRowStatusLine(item(S::downloading)));

  using C = DownloadCommand;
  // Only the commands are compared, in the order the buttons are returned, so a reordering fails
  // the test too.
  auto commands = [](DownloadItem d) {
    std::vector<C> out;
    for (const auto& b : taskRowButtons(d)) out.push_back(b.command);
    return out;
  };
  auto withFile = [](DownloadItem d) {
    d.filePath = "/tmp/NarvoDownloads/Dune.mp4";
    return d;
  };
  // Showing the folder needs a file path, but a path alone is not enough: pending and cancelled
  // rows leave the button out even when one is set. Rows that ended offer remove in place of
  // cancel.
  EXPECT_EQ(commands(withFile(item(S::downloading))), (std::vector<C>{C::pause, C::showInFolder, C::cancel}));
  EXPECT_EQ(commands(item(S::pending)), (std::vector<C>{C::pause, C::cancel}));
  EXPECT_EQ(commands(withFile(item(S::pending))), (std::vector<C>{C::pause, C::cancel}));
  EXPECT_EQ(commands(withFile(item(S::paused))), (std::vector<C>{C::resume, C::showInFolder, C::cancel}));
  EXPECT_EQ(commands(withFile(item(S::failed))), (std::vector<C>{C::retry, C::showInFolder, C::remove}));
  EXPECT_EQ(commands(withFile(item(S::cancelled))), (std::vector<C>{C::retry, C::remove}));
  EXPECT_EQ(taskRowButtons(item(S::pending)).back().tooltip, "Cancel download");
}

// The last entry is the one that takes the download away, and it alone is marked destructive and
// set off by a divider. It asks for confirmation while there is a finished file or a live download
// to lose; after a failure or a cancellation it acts at once.
TEST_F(DownloadControlsTest, MenuEntriesPerStatusAndWhichRemovalConfirms) {
  using C = DownloadCommand;
  struct Case {
    S status;
    bool file;
    std::vector<C> commands;
    bool lastConfirms;
  };
  const Case cases[] = {
      {S::completed, true, {C::play, C::showInFolder, C::remove}, true},
      {S::downloading, true, {C::pause, C::showInFolder, C::cancel}, true},
      {S::pending, false, {C::pause, C::cancel}, true},
      {S::paused, true, {C::resume, C::showInFolder, C::cancel}, true},
      {S::failed, true, {C::retry, C::showInFolder, C::remove}, false},
      {S::cancelled, false, {C::retry, C::remove}, false},
  };
  for (const auto& c : cases) {
    auto d = item(c.status);
    if (c.file) d.filePath = "/x/NarvoDownloads/Dune.mp4";
    auto entries = downloadMenuEntries(d);
    std::vector<C> got;
    for (const auto& e : entries) got.push_back(e.command);
    EXPECT_EQ(got, c.commands) << downloadStatusName(c.status);
    EXPECT_TRUE(entries.back().destructive);
    EXPECT_TRUE(entries.back().dividerBefore);
    EXPECT_EQ(entries.back().confirm, c.lastConfirms) << downloadStatusName(c.status);
    // Stopping at i + 1 leaves out the last entry, which was checked above, without subtracting
    // from an unsigned size.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) EXPECT_FALSE(entries[i].destructive || entries[i].dividerBefore);
  }
}

// The message follows the status: a running download warns about its partial file, while a pending
// one is only said to leave the queue.
TEST_F(DownloadControlsTest, ConfirmationTexts) {
  auto d = item(S::downloading, 0.2);
  EXPECT_EQ(cancelConfirmation(d).message, "The download will be stopped and the partial file removed.");
  EXPECT_EQ(cancelConfirmation(item(S::pending)).message, "This download will be removed from the queue.");
  EXPECT_EQ(cancelConfirmation(d).confirmLabel, "Cancel download");
  EXPECT_EQ(deleteConfirmation("Dune").message, "Dune will be deleted from this computer.");
  EXPECT_EQ(deleteConfirmation("Dune").confirmLabel, "Remove");
}

// --- the downloads screen ---

DownloadItem done(std::string id, std::string type, int minutesAgo, std::string title = "x") {
  // createdAt is what the newest-first order goes by. The clock is read anew on each call, so
  // tests keep items whole minutes apart and the tiny drift between calls cannot change the order.
  DownloadItem d;
  d.id = std::move(id);
  d.contentType = std::move(type);
  d.title = std::move(title);
  d.status = S::completed;
  d.progress = 1;
  d.createdAt = std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo);
  return d;
}
// Starts from a completed item. Series id, series title and numbers are optional so that tests can
// cover each level of the grouping fallback.
DownloadItem episode(std::string id, std::optional<std::string> seriesId, std::optional<std::string> seriesTitle,
                     std::optional<int> season, std::optional<int> number, int minutesAgo, std::string title = "Ep") {
  auto d = done(std::move(id), "episode", minutesAgo, std::move(title));
  d.seriesId = std::move(seriesId);
  d.seriesTitle = std::move(seriesTitle);
  d.seasonNumber = season;
  d.episodeNumber = number;
  return d;
}

TEST_F(DownloadControlsTest, TabDefaultFollowsTheQueue) {
  std::vector<DownloadItem> items{done("movie_1", "movie", 1)};
  // An empty optional means the user has not picked a tab. The queue size then decides, and an
  // explicit choice wins over it.
  EXPECT_EQ(shownTab(std::nullopt, splitDownloads(items).queue.size()), DownloadsTab::completed);
  for (S s : {S::pending, S::downloading, S::paused, S::failed, S::cancelled}) {
    auto other = done("movie_2", "movie", 1);
    other.status = s;
    items.push_back(other);
    auto lists = splitDownloads(items);
    EXPECT_EQ(lists.queue.size(), 1u);  // failed and cancelled stay in the queue tab
    EXPECT_EQ(shownTab(std::nullopt, lists.queue.size()), DownloadsTab::queue) << downloadStatusName(s);
    EXPECT_EQ(shownTab(DownloadsTab::completed, lists.queue.size()), DownloadsTab::completed);
    // Restores the list to its single completed movie, so each status is tried alone and the
    // expected queue size stays 1.
    items.pop_back();
  }
}

// The group key falls back from series id to series title to the item's own id, so an episode with
// no series data forms a group by itself. Groups are ordered by their newest episode, here 10, 50
// and 400 minutes old, but the episodes inside follow season and then number.
TEST_F(DownloadControlsTest, GroupKeysAndOrderMoviesFirst) {
  std::vector<DownloadItem> completed{
      done("movie_old", "movie", 300),
      episode("e3", "s1", "Severance", 2, 1, 10),
      episode("e1", "s1", "Severance", 1, 2, 200),
      episode("e2", "s1", "Severance", 1, std::nullopt, 100),
      episode("t1", std::nullopt, "Dark", 1, 1, 50),
      episode("t2", std::nullopt, "Dark", 1, 2, 60),
      episode("lone", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 400, "Lonely"),
      done("movie_new", "movie", 20),
  };
  EXPECT_EQ(seriesGroupKey(completed[1]), "s1");
  EXPECT_EQ(seriesGroupKey(completed[4]), "Dark");
  EXPECT_EQ(seriesGroupKey(completed[6]), "lone");

  auto view = completedView(completed, "");
  EXPECT_FALSE(view.searching);
  ASSERT_EQ(view.movies.size(), 2u);
  EXPECT_EQ(view.movies[0].id, "movie_new");  // newest first
  // A series whose newest episode (10 min) is newer than every movie still comes after them.
  ASSERT_EQ(view.groups.size(), 3u);
  EXPECT_EQ(view.groups[0].key, "s1");
  EXPECT_EQ(view.groups[1].key, "Dark");
  EXPECT_EQ(view.groups[2].key, "lone");
  std::vector<std::string> order;
  for (const auto& e : view.groups[0].episodes) order.push_back(e.id);
  // e2 and e1 are both season 1, so the number decides between them, and e3 comes last because it
  // is season 2, although it is the newest.
  EXPECT_EQ(order, (std::vector<std::string>{"e2", "e1", "e3"}));  // a missing number counts as 0
  EXPECT_EQ(view.groups[2].title, "Lonely");
  // Outside a search a group is open only if its key is in the set passed in.
  EXPECT_FALSE(groupOpen(view, "s1", {}));
  EXPECT_TRUE(groupOpen(view, "s1", {"s1"}));
}

// Every word must match, but the words may be spread over series and episode title: "dark" is
// found in the series and "secr" in "Secrets". The movie lacks the second word, e2 lacks it too,
// and e3 has only that one. Case and extra blanks in the query do not matter.
TEST_F(DownloadControlsTest, SearchOfTwoWordsOpensEveryMatchingGroup) {
  std::vector<DownloadItem> completed{
      done("movie_1", "movie", 1, "Dark Waters"),
      episode("e1", "s1", "Dark", 1, 1, 5, "Secrets"),
      episode("e2", "s1", "Dark", 1, 2, 6, "Lies"),
      episode("e3", "s2", "Ação Sombria", 1, 1, 7, "Secretos"),
  };
  auto view = completedView(completed, "  DARK secr ");
  EXPECT_TRUE(view.searching);
  EXPECT_TRUE(view.movies.empty());
  ASSERT_EQ(view.groups.size(), 1u);
  EXPECT_EQ(view.groups[0].episodes.size(), 1u);
  // The set of opened keys is empty here, so it is the search that opens the group.
  EXPECT_TRUE(groupOpen(view, "s1", {}));
  EXPECT_EQ(completedView(completed, "acao").groups.size(), 1u);  // accents folded
  EXPECT_TRUE(completedView(completed, "nothing here").empty());
  // A query with no letters or digits in it counts as no search at all.
  EXPECT_FALSE(completedView(completed, " - ").searching);
}

TEST_F(DownloadControlsTest, SummaryParts) {
  DownloadLists lists;
  for (int i = 0; i < 3; ++i) {
    auto d = done("m" + std::to_string(i), "movie", i);
    d.totalBytes = 1610612736;  // 1.5 GiB
    lists.completed.push_back(d);
  }
  auto queued = done("q", "movie", 0);
  queued.status = S::pending;
  lists.queue.push_back(queued);
  // Three files of 1.5 GiB add up to 4.50, so the unit is 1024-based although it is labelled GB.
  // Without a figure for the disk, the used space closes the list.
  EXPECT_EQ(summaryParts(lists, std::nullopt), (std::vector<std::string>{"3 completed", "1 in progress", "4.50 GB used"}));
  EXPECT_EQ(summaryParts(lists, 1073741824).back(), "1.00 GB free on the disk");
  // With no downloads the line falls back to a general description instead of counting zeros.
  EXPECT_EQ(summaryLine({}, std::nullopt), "Saved movies and episodes");
  EXPECT_FALSE(showPauseAll({}));
  auto paused = queued;
  paused.status = S::paused;
  auto failed = queued;
  failed.status = S::failed;
  // Pausing everything is offered only when something can still be paused; the paused and failed
  // items do not qualify, and adding the pending one brings the button back.
  EXPECT_FALSE(showPauseAll({paused, failed}));
  EXPECT_TRUE(showResumeAll({paused, failed}));
  EXPECT_TRUE(showPauseAll({paused, queued}));
}

// One episode label a language: the tile's badge is the message set's tag ("S1 · E2" in
// English, as the series page, the rows and the player say it), the bare badge without a set.
TEST_F(DownloadControlsTest, TheEpisodeTagIsTheMessageSetsLabel) {
  const auto e = episode("e1", "s1", "Dark", 1, 2, 0, "Lies");
  const struct {
    const char* locale;
    std::string tag;
  } cases[] = {{"en", "S1 \u00B7 E2"}, {"pt", "T1 \u00B7 E2"}, {nullptr, "T01 E02"}};
  for (const auto& c : cases) {
    // The set is replaced inside the loop, so the last round runs with none; code added below it
    // would no longer see English texts.
    l10n::setCurrentLocalizations(c.locale ? l10n::lookupAppLocalizations(l10n::AppLocale(c.locale)) : nullptr);
    EXPECT_EQ(episodeTag(e), c.tag) << (c.locale ? c.locale : "no set");
    EXPECT_EQ(episodeTag(done("m", "movie", 0)), "");
  }
}

TEST_F(DownloadControlsTest, TileTextsAndTheDeleteAllToasts) {
  auto e = episode("e1", "s1", "Dark", 1, 2, 0, "Lies");
  e.totalBytes = 2048;
  EXPECT_EQ(episodeBadge(e), "T01 E02");
  EXPECT_EQ(episodeBadge(done("m", "movie", 0)), "");
  EXPECT_EQ(completedTileTitle(e), "Lies");
  EXPECT_EQ(completedTileTitle(done("m", "movie", 0, "Dune")), "Dune");
  // The date depends on when the test runs, so only the text before it is compared.
  EXPECT_TRUE(completedTileInfoLine(e).starts_with("2.0 KB  \u00B7  Downloaded on "));
  SeriesGroup g;
  g.episodes = {e, e};
  // The group carries its own total, which is set by hand here because the group is not built
  // through completedView.
  g.totalBytes = 4096;
  EXPECT_EQ(seriesTileInfoLine(g), "2 episodes  \u00B7  4.0 KB");

  auto all = deleteAllOutcome(3, 0);
  EXPECT_EQ(all.message, "3 completed downloads removed.");
  EXPECT_FALSE(all.failureMessage);
  auto some = deleteAllOutcome(3, 1);
  EXPECT_EQ(some.message, "3 completed downloads removed.");  // the count processed, as before
  EXPECT_EQ(some.failureMessage, "1 download could not be removed.");
}

}  // namespace
}  // namespace narvo::library
