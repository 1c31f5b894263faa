/*
 * Pins down how a stored playback position becomes a continue-watching row. A progress record
 * answers whether it is meaningful and whether it is watched, and isContinueCandidate decides from
 * the same position, duration and type whether it belongs in the row. filterContinueWatching then
 * applies that decision to a list and thins out episodes by the keys of seriesKeysOf. The JSON
 * tests cover how records are written and read, with the current time passed in, so no result
 * depends on the clock. Records are built by two small helpers, and tests override only the fields
 * they are about.
 */
#include "app/library/content_progress.hpp"
#include "app/library/content_progress_model.hpp"

#include <gtest/gtest.h>

#include "app/core/errors/date_time.hpp"

using namespace narvo::library;

namespace {

// Fields not set here keep the model's defaults, so a test that needs a user, a date or series
// data must add them itself.
ContentProgressModel record(ContentType type, std::int64_t position, std::int64_t duration) {
  ContentProgressModel r;
  r.contentId = "1";
  r.contentType = type;
  r.positionSeconds = position;
  r.durationSeconds = duration;
  return r;
}

// The series fields go on the item only, not on its progress record, so the filter tests exercise
// the item's own fields. The id is copied into the progress record to keep the two in step.
ContinueWatchingItem entry(std::string id, ContentType type, std::optional<std::string> seriesId = std::nullopt,
                           std::optional<std::string> seriesTitle = std::nullopt) {
  ContinueWatchingItem item;
  item.id = id;
  item.contentType = type;
  // 100 of 3000 s is past 15 s and leaves 2900 s, so an entry is a candidate unless a test moves
  // its position.
  item.progress = record(type, 100, 3000);
  item.progress.contentId = id;
  item.seriesId = std::move(seriesId);
  item.seriesTitle = std::move(seriesTitle);
  return item;
}

std::vector<std::string> idsOf(const std::vector<ContinueWatchingItem>& items) {
  std::vector<std::string> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

struct RuleCase {
  ContentType type;
  std::int64_t position;
  std::int64_t duration;
  bool meaningful;
  bool watched;
  bool continues;
};

// Read together, the rows fix three rules. Progress is meaningful from 15 s or above 2 % of the
// duration, and for a channel at once. It is watched from 0.92 or with under 120 s left. A
// meaningful record leaves the row from 0.95 or with under 60 s left. Watched and continuing
// therefore overlap: 540 of 600 has 60 s left, which is watched but still offered.
TEST(ContentProgressRules, MeaningfulWatchedAndContinueAtAndAroundEachLimit) {
  const ContentType movie = ContentType::movie, channel = ContentType::channel, episode = ContentType::episode;
  const RuleCase cases[] = {
      {movie, 14, 1000, false, false, false},   // 0.014 and under 15 s
      {movie, 15, 1000, true, false, true},     // 15 s
      {movie, 10, 400, true, false, true},      // 0.025 above 2 %
      {movie, 8, 400, false, false, false},     // exactly 0.02 is not above it
      {movie, 10, 0, false, false, false},      // no duration, under 15 s
      {movie, 20, 0, true, false, true},        // no duration: continues, never watched
      {channel, 0, 0, true, false, true},       // every channel record is meaningful
      {movie, 2880, 3000, true, true, false},   // 120 s left, 0.96
      {movie, 2760, 3000, true, true, true},    // exactly 0.92, 240 s left
      {movie, 2759, 3000, true, false, true},   // just under 0.92
      {movie, 881, 1000, true, true, true},     // 119 s left: watched, yet still 119 s to go
      {movie, 880, 1000, true, false, true},    // 120 s left at 0.88
      {movie, 540, 600, true, true, true},      // 60 s left at 0.90 stays in the row
      {movie, 541, 600, true, true, false},     // 59 s left leaves it
      {movie, 2850, 3000, true, true, false},   // exactly 0.95 leaves it
      {episode, 2849, 3000, true, true, true},  // just under 0.95, 151 s left
      {movie, -5, 1000, false, false, false},   // a negative position
  };
  for (const auto& c : cases) {
    // The three expectations print only booleans, so the trace is what names the failing row.
    SCOPED_TRACE(testing::Message() << c.position << " of " << c.duration);
    const auto r = record(c.type, c.position, c.duration);
    EXPECT_EQ(r.hasMeaningfulProgress(), c.meaningful);
    EXPECT_EQ(r.isWatched(), c.watched);
    EXPECT_EQ(isContinueCandidate(r), c.continues);
  }
}

// Prefixes are stripped repeatedly, from the front only and with case respected:
// "episode_series_3" becomes "series_3" and then "3", while "42_movie_" is untouched. An id that
// is nothing but a prefix ends up empty.
TEST(ContentProgressRules, ContentIdsLoseEveryLeadingKindPrefix) {
  const std::pair<const char*, const char*> cases[] = {
      {"42", "42"},         {"movie_42", "42"},        {"episode_42", "42"}, {"series_movie_7", "7"},
      {"movie_", ""},       {"episode_series_3", "3"}, {"42_movie_", "42_movie_"},
      {"Movie_1", "Movie_1"}, {"movie_movie_9", "9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeContentId(in), out) << in;
}

// An episode marks its series, not itself, so without a usable series id there is no key at all.
// The id is trimmed first, which makes a blank one count as missing.
TEST(ContentProgressRules, WatchedKeysMarkTheMovieOrTheWholeSeries) {
  auto movie = record(ContentType::movie, 0, 0);
  movie.contentId = "77";
  EXPECT_EQ(watchedKeyFor(movie), std::optional<std::string>("movie_77"));
  auto episode = record(ContentType::episode, 0, 0);
  EXPECT_EQ(watchedKeyFor(episode), std::nullopt);
  episode.seriesId = "  ";
  EXPECT_EQ(watchedKeyFor(episode), std::nullopt);
  episode.seriesId = " 12 ";
  EXPECT_EQ(watchedKeyFor(episode), std::optional<std::string>("series_12"));
  EXPECT_EQ(watchedKeyFor(record(ContentType::channel, 0, 0)), std::nullopt);
}

// Matching is exact, and a name that is not recognised falls back to movie, as the capitalised
// "Channel" shows.
TEST(ContentProgressRules, ContentTypesParseByNameAndSeriesMeansAnEpisode) {
  EXPECT_EQ(parseContentType("series"), ContentType::episode);
  EXPECT_EQ(parseContentType("episode"), ContentType::episode);
  EXPECT_EQ(parseContentType("channel"), ContentType::channel);
  EXPECT_EQ(parseContentType("movie"), ContentType::movie);
  EXPECT_EQ(parseContentType("Channel"), ContentType::movie);
  EXPECT_EQ(toString(ContentType::channel), "ContentType.channel");
}

TEST(ContentProgressJson, TheWriterKeepsItsKeyOrderAndTheReaderReadsItBack) {
  auto r = record(ContentType::episode, 125, 2400);
  r.contentId = "501";
  r.userId = "acc";
  // The fraction of a second makes the final round trip fail if the writer or reader cuts the time
  // to whole seconds or milliseconds.
  r.lastUpdated = kNow + std::chrono::microseconds(250);
  r.seriesId = "9";
  r.seasonNumber = 2;
  const std::string json = r.toJson();
  // Index 1 is right behind the opening brace, so contentId has to be the first key, with no blank
  // before it.
  EXPECT_EQ(json.find("\"contentId\""), 1u);
  EXPECT_LT(json.find("\"userId\""), json.find("\"seriesId\""));
  EXPECT_EQ(json.find("contentTitle"), std::string::npos) << "absent fields are not written";
  EXPECT_EQ(json.find('Z'), std::string::npos) << "local time without a zone";
  EXPECT_EQ(ContentProgressModel::fromJson(json, kNow), r);
}

// Both spellings of the duration are null here, and null reads as a missing value, giving 0. The
// id loses its kind prefix on the way in, so "episode_5" is stored as "5".
TEST(ContentProgressJson, TheReaderFallsBackToSnakeCaseKeysAndDefaults) {
  const auto r = ContentProgressModel::fromJson(
      R"({"content_id":"episode_5","content_type":"series","position_seconds":30,"duration_seconds":null,
          "durationSeconds":null,"updated_at":"2024-03-01T10:00:00","user_id":"u","series_id":"s",
          "season_number":1,"episode_number":4,"content_title":"T","contentThumbnail":"http://x/p.jpg"})",
      kNow);
  EXPECT_EQ(r.contentId, "5");
  EXPECT_EQ(r.contentType, ContentType::episode);
  EXPECT_EQ(r.positionSeconds, 30);
  EXPECT_EQ(r.durationSeconds, 0);
  EXPECT_EQ(r.lastUpdated, *narvo::core::tryParseDateTime("2024-03-01T10:00:00"));
  EXPECT_EQ(r.userId, "u");
  EXPECT_EQ(r.seriesId, std::optional<std::string>("s"));
  EXPECT_EQ(r.episodeNumber, std::optional<std::int64_t>(4));
  EXPECT_EQ(r.contentTitle, std::optional<std::string>("T"));

  const auto empty = ContentProgressModel::fromJson("{}", kNow);
  EXPECT_EQ(empty.contentId, "");
  EXPECT_EQ(empty.contentType, ContentType::movie);
  EXPECT_EQ(empty.lastUpdated, kNow) << "a missing date reads as now";
  // An unknown type is not an error, and a date without a time is accepted.
  EXPECT_EQ(ContentProgressModel::fromJson(R"({"contentType":"film","last_updated":"2024-01-02"})", kNow).contentType,
            ContentType::movie);
}

// Missing or null values get defaults, but a present value of the wrong kind rejects the whole
// record. Numbers must be written as integers, so even 1.0 fails, and 18446744073709551615 is past
// the largest signed 64-bit value.
TEST(ContentProgressJson, AWrongTypeAnywhereMakesTheRecordUnreadable) {
  const char* cases[] = {
      R"({"positionSeconds":12.5})",       R"({"durationSeconds":"100"})",   R"({"contentId":42})",
      R"({"lastUpdated":"yesterday"})",    R"({"lastUpdated":1700000000})",  R"({"seasonNumber":1.0})",
      R"({"contentTitle":["a"]})",         R"([1,2])",                       "not json",
      R"({"position_seconds":true})",      R"({"episodeNumber":18446744073709551615})",
  };
  for (const char* text : cases) EXPECT_THROW(ContentProgressModel::fromJson(text, kNow), UnreadableProgress) << text;
}

TEST(ContinueWatchingFilter, KeepsCandidatesInOrderAndTheFirstEpisodeOfEachSeries) {
  EXPECT_TRUE(filterContinueWatching({}).empty());
  auto done = entry("done", ContentType::movie);
  // 10 s left of 3000 is under the 60 s limit, so this entry is dropped although its progress is
  // meaningful.
  done.progress.positionSeconds = 2990;
  std::vector<ContinueWatchingItem> items = {
      entry("m1", ContentType::movie),
      done,
      entry("e-new", ContentType::episode, "9"),
      entry("e-old", ContentType::episode, "9"),
      // Known only by a name with blanks and capitals; collides with the lower-case name below.
      entry("n1", ContentType::episode, std::nullopt, "  The Show "),
      entry("n2", ContentType::episode, "10", "the show"),
      // Without series fields an episode is keyed by its own id.
      entry("lone", ContentType::episode),
      entry("lone", ContentType::episode),
      entry("m2", ContentType::movie),
      entry("m2", ContentType::movie),  // movies are never de-duplicated here
  };
  // One shared key is enough to drop an episode: n2 brings the new id "10", but its title matches
  // the one n1 has already claimed. The earlier entry wins, so the caller's order decides which
  // episode represents a series.
  EXPECT_EQ(idsOf(filterContinueWatching(items)),
            (std::vector<std::string>{"m1", "e-new", "n1", "lone", "m2", "m2"}));
}

TEST(ContinueWatchingFilter, StopsAtTwentyEntries) {
  std::vector<ContinueWatchingItem> items;
  for (int i = 0; i < 25; ++i) items.push_back(entry("m" + std::to_string(i), ContentType::movie));
  const auto kept = filterContinueWatching(items);
  ASSERT_EQ(kept.size(), 20u);
  EXPECT_EQ(kept.back().id, "m19");
}

// The key prefixes keep an id from ever matching a title with the same text. Lower-casing has to
// reach beyond ASCII, since É must become é, and blank fields give no key.
TEST(ContinueWatchingFilter, SeriesKeysAreTrimmedAndTheTitleLowerCased) {
  EXPECT_EQ(seriesKeysOf(entry("x", ContentType::episode, " 7 ", " ÉLITE ")),
            (std::vector<std::string>{"series:7", "series_title:élite"}));
  EXPECT_TRUE(seriesKeysOf(entry("x", ContentType::episode, " ", "")).empty());
}

}  // namespace
