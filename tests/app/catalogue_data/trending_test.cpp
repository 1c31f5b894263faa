// The trending rules: title normalisation, scoring, sequel numbers, the index, the matcher's
// acceptance and the fallback of best-rated rows, on rows built like the provider's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <random>
#include <set>

#include "app/catalogue_data/trending.hpp"
#include "app/catalogue_data/trending_catalogue_index.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/catalogue_data/trending_rows.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/trending_plain_scan.hpp"

// The trending index's token count, as the tests read it: test support, outside the product class.
namespace narvo::catalogue_data::test {

// Reads the token table straight out of the index's work_ member. The sliced and direct builds are
// compared by this count, which catches tokens that a sample of entries would miss.
struct TrendingCatalogueIndexTestAccess {
  static std::size_t tokenCountTotal(const TrendingCatalogueIndex& i) { return i.work_.tokens.size(); }
};

}  // namespace narvo::catalogue_data::test

namespace narvo::catalogue_data {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using TrendingIndexAccess = narvo::catalogue_data::test::TrendingCatalogueIndexTestAccess;

TrendingRowsPtr rowsOf(const EncodableList& rows) {
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(rows));
}

// Movie rows named as given, ids 1, 2, ... with a cover.
TrendingRowsPtr movies(const std::vector<std::string>& names) {
  EncodableList list;
  std::int64_t id = 0;
  // Initialisers in braces are evaluated left to right, so ++id has run by the time the cover
  // reads id: the first row gets stream_id 1 and a cover ending in 1. Moving the increment behind
  // the cover would pair each cover with the previous number.
  for (const std::string& name : names)
    list.push_back(EncodableMap{{"stream_id", ++id}, {"name", name}, {"cover", "http://img/" + std::to_string(id)}});
  return rowsOf(list);
}

TrendingItem item(std::string title, std::string releaseDate = "", std::optional<std::string> original = std::nullopt,
                  std::int64_t rank = 1) {
  TrendingItem i;
  i.title = title;
  i.originalTitle = original.value_or(title);
  i.releaseDate = std::move(releaseDate);
  i.rank = rank;
  return i;
}

// Sixteen plain ASCII words of three letters or more, so each counts in tokenOverlap and none
// loses letters to the accent rule. With so few, generated names share words and repeat often: a
// one-word name has just 16 forms.
constexpr std::array<const char*, 16> kNomes = {"Noite", "Estrela", "Rio", "Sombra", "Matrix", "Duna", "Coracao",
                                                "Fogo", "Mar", "Vento", "Lua", "Guerra", "Amor", "Cidade", "Tempo", "Ponte"};

// Gives the names as the catalogue holds them, tags and years included, in the order of the
// matches, so a comparison checks order as well as content.
std::vector<std::string> matchedNames(const std::vector<TrendingMatch>& matches) {
  std::vector<std::string> out;
  for (const TrendingMatch& m : matches) out.emplace_back(*m.catalogueRow().get("name").asText());
  return out;
}

// The order of the steps shows in some results. In Pulp Fiction 12345 the four-digit step takes
// 1234 and leaves 5; x265 has three digits and stays, while the hdr before it goes. Tabs and the
// no-break space collapse into single blanks.
TEST(TrendingTitles, NormalisationFollowsItsStepsInOrder) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Filme Dublado (2019)", "filme"},
      {"BR | Filme [LEG]", "filme"},
      {"Filme 1080p", "filme p"},  // the 4-digit step takes the digits first
      {"Movie.Name_HDR-x265", "movie name x265"},
      {"The Matrix (1999) [Dual] FHD", "the matrix"},
      {"  Spaced\tOut\u00a0 Title  ", "spaced out title"},
      {"Pulp Fiction 12345", "pulp fiction 5"},
      {"A: B! C?", "a b c"},
      {"Top 10 | Title", "top 10 title"},  // a label holds letters and spaces only
      {"Série (2020) Nacional", "srie"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeTrendingTitle(c.in), c.out) << c.in;
}

// Kept as the rules say, so nobody "fixes" them by accident.
TEST(TrendingTitles, AccentedLettersAreRemovedNotFoldedAndTagsGoEvenInsideWords) {
  EXPECT_EQ(normalizeTrendingTitle("O Último Voo"), "o ltimo voo");
  EXPECT_EQ(normalizeTrendingTitle("Ação"), "ao");
  // Tags are cut without regard to word boundaries: taking hd out of hdtv leaves tv, taking dub
  // out of Dubai leaves ai, and taking leg out of Legend leaves end.
  EXPECT_EQ(normalizeTrendingTitle("The HDTV Show"), "the tv show");
  EXPECT_EQ(normalizeTrendingTitle("Dubai"), "ai");
  EXPECT_EQ(normalizeTrendingTitle("Legend"), "end");
}

// The number comes back as text, so parte 02 gives 02, which does not equal 2. Roman numerals turn
// into digits: iv gives 4, x gives 10. A number needs a name before it, so ii alone gives none,
// and neither 1 nor 100 counts as a sequel.
TEST(TrendingTitles, SequelNumbersTokensAndYears) {
  struct Case {
    const char* text;
    std::optional<std::string> sequel;
  } cases[] = {
      {"toy story 2", "2"},        {"rocky ii", "2"},      {"rocky iv", "4"},   {"star wars x", "10"},
      {"harry potter part 2", "2"}, {"kill bill parte 02", "02"}, {"chapter 10", "10"}, {"apollo 13", "13"},
      {"counterpart 2", "2"},       {"rocky 1", std::nullopt},     {"ocean 100", std::nullopt},
      {"ii", std::nullopt},         {"", std::nullopt},            {"  rocky 3  ", "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(sequelNumber(c.text), c.sequel) << c.text;

  // Two of the three distinct words are shared. Words are compared as sets, which is why aaa aaa
  // bbb against bbb aaa gives 1.0 below: neither the repeat nor the order matters.
  EXPECT_DOUBLE_EQ(tokenOverlap("the lord rings", "the lord"), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(tokenOverlap("up", "up"), 0.0);  // no word of 3 characters
  EXPECT_DOUBLE_EQ(tokenOverlap("aaa aaa bbb", "bbb aaa"), 1.0);

  // A year must stand by itself as four digits: x19999 is passed over and the search goes on to
  // 2005, and the letter in a2001 rules it out. A hyphen ends the number, so a full date gives its
  // year. 1899 is too early to count.
  EXPECT_EQ(trendingYearIn("Matrix (1999)"), 1999);
  EXPECT_EQ(trendingYearIn("2021-03-31"), 2021);
  EXPECT_EQ(trendingYearIn("x19999 2005"), 2005);
  EXPECT_EQ(trendingYearIn("a2001"), std::nullopt);
  EXPECT_EQ(trendingYearIn("1899"), std::nullopt);
}

// Equal texts score 1.0, and a gap of two years costs 0.07, which gives 0.93; a gap of one year
// costs nothing. The same 0.07 takes matrix resurrections, one shared word of two, from 0.5 to
// 0.43. An empty title gives 0 even where the original equals the name.
TEST(TrendingTitles, ScoringRules) {
  struct Case {
    const char* what;
    const char* title;
    const char* original;
    const char* name;
    std::optional<int> entryYear;
    std::optional<int> itemYear;
    double score;
  } cases[] = {
      {"equal", "matrix", "matrix", "matrix", 1999, 1999, 1.0},
      {"equal, a year apart", "matrix", "matrix", "matrix", 2000, 1999, 1.0},
      {"equal, two years apart", "matrix", "matrix", "matrix", 2001, 1999, 0.93},
      {"equal original", "o poderoso chefao", "the godfather", "the godfather", std::nullopt, 1972, 0.99},
      {"other words, other year", "matrix", "matrix", "matrix resurrections", 2021, 1999, 0.43},
      {"sequel of a contained name", "toy story 2", "toy story 2", "toy story", std::nullopt, std::nullopt, 0.45},
      {"name contains the title", "breaking bad", "", "breaking bad br", std::nullopt, std::nullopt, 0.95},
      {"title contains the name", "breaking bad xy", "", "breaking bad", std::nullopt, std::nullopt, 0.9},
      {"short title, containment", "bad", "", "bad breaking", std::nullopt, std::nullopt, 0.5},
      {"short-title guard", "zzz", "aaa bbb ccc ddd eee fff ggg hhh iii jjj",
       "aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk", std::nullopt, std::nullopt, 10.0 / 11.0},
      {"empty name", "matrix", "", "", std::nullopt, std::nullopt, 0.0},
      {"empty title", "", "matrix", "matrix", std::nullopt, std::nullopt, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(scoreTrendingCandidate(c.title, c.original, c.name, c.entryYear, c.itemYear), c.score, 1e-9) << c.what;
}

// The keys name and original_name stand in for a title. Numbers are taken loosely: 603.9 is cut to
// 603 and the integer 8 becomes 8.0. A missing field gets a default, such as tmdbId 0 or no poster
// path, while a text in place of a number throws.
TEST(TrendingItems, JsonReaderFallbacksAndFailures) {
  TrendingItem a = TrendingItem::fromJson(EncodableMap{{"tmdb_id", 603.9}, {"rank", 2}, {"name", "Dark"},
                                                       {"original_name", "Dark O"}, {"type", "tv"},
                                                       {"backdrop_path", "/b.jpg"}, {"vote_average", 8}});
  EXPECT_EQ(a.tmdbId, 603);
  EXPECT_EQ(a.rank, 2);
  EXPECT_EQ(a.title, "Dark");
  EXPECT_EQ(a.originalTitle, "Dark O");
  EXPECT_EQ(a.mediaType, "tv");
  EXPECT_EQ(a.posterPath, std::nullopt);
  EXPECT_EQ(a.backdropPath, "/b.jpg");
  EXPECT_DOUBLE_EQ(a.voteAverage, 8.0);
  TrendingItem b = TrendingItem::fromJson(EncodableMap{{"title", "Up"}, {"release_date", "2009-05-29"}});
  EXPECT_EQ(b.originalTitle, "Up");  // the title stands in
  EXPECT_EQ(b.tmdbId, 0);
  EXPECT_EQ(TrendingItem::fromJson(EncodableValue(a.toJson())), a);
  EXPECT_EQ(trendingBackdropUrl(a), "https://image.tmdb.org/t/p/w1280/b.jpg");
  EXPECT_EQ(trendingBackdropUrl(b), std::nullopt);

  EXPECT_THROW(TrendingItem::fromJson(EncodableMap{{"rank", "1"}}), core::FormatError);
  EXPECT_THROW(TrendingItem::fromJson(EncodableMap{{"vote_average", "7"}}), core::FormatError);
  EXPECT_THROW(TrendingItem::fromJson(EncodableValue("x")), core::FormatError);
}

// The key comes from stream_id or series_id, and from the name where the row has no id. A recorded
// year may be text with blanks or a fraction, which is cut: 2010.7 gives 2010. The row without a
// name still takes entry 4, so entries and rows keep the same positions.
TEST(TrendingIndex, EntriesKeysYearsAndTheTokenMap) {
  TrendingRowsPtr rows = rowsOf(EncodableList{
      EncodableMap{{"stream_id", 7}, {"name", "Matrix (1999)"}},
      EncodableMap{{"series_id", "s9"}, {"name", "The Matrix Show"}, {"year", " 2004 "}},
      EncodableMap{{"num", 3}, {"name", "Matrix 2003"}, {"year", 1990}},
      EncodableMap{{"name", "Untitled"}, {"year", 2010.7}},
      EncodableMap{{"stream_id", 11}},
  });
  TrendingIndexPtr index = buildTrendingCatalogueIndexNow(rows);
  ASSERT_EQ(index->size(), 5u);
  EXPECT_EQ(index->entry(0).key, "7");
  EXPECT_EQ(index->entry(0).normalizedName, "matrix");
  EXPECT_EQ(index->entry(0).year, 1999);
  EXPECT_EQ(index->entry(1).key, "s9");
  EXPECT_EQ(index->entry(1).year, 2004);  // the recorded year, trimmed
  EXPECT_EQ(index->entry(2).year, 2003);  // the name's year before the recorded one
  EXPECT_EQ(index->entry(3).key, "Untitled");
  EXPECT_EQ(index->entry(3).year, 2010);
  EXPECT_EQ(index->entry(4).normalizedName, "");
  EXPECT_EQ(index->entry(4).year, std::nullopt);
  // Row 2 loses its 2003 in normalising and is left with matrix, so it shares the token with rows
  // 0 and 1. The comparison also fixes the order of the positions as ascending.
  auto matrix = index->positionsOf("matrix");
  EXPECT_EQ(std::vector<std::uint32_t>(matrix.begin(), matrix.end()), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(index->positionsOf("the").size() == 1);
  EXPECT_TRUE(index->positionsOf("show").size() == 1);
  EXPECT_TRUE(buildTrendingCatalogueIndexNow(std::make_shared<const core::CatalogueRows>())->empty());
}

class TrendingIndexBuild : public core::test::AsyncTest {};

TEST_F(TrendingIndexBuild, TheSlicedBuildGivesTheSameIndexAsTheDirectOne) {
  std::vector<std::string> names;
  // 97 and 13 share no factor, so the pairs repeat after 1261 rows and the last 39 names are
  // duplicates. Each of the 13 endings occurs in exactly 100 of the 1300 rows.
  for (int i = 0; i < 1300; ++i) names.push_back("Title " + std::to_string(i % 97) + " Word" + std::to_string(i % 13));
  TrendingRowsPtr rows = movies(names);
  TrendingIndexPtr sliced = wait(buildTrendingCatalogueIndex(rows));
  TrendingIndexPtr direct = buildTrendingCatalogueIndexNow(rows);
  ASSERT_EQ(sliced->size(), direct->size());
  for (std::size_t i = 0; i < direct->size(); i += 37) {
    EXPECT_EQ(sliced->key(i), direct->key(i));
    EXPECT_EQ(sliced->normalizedName(i), direct->normalizedName(i));
  }
  EXPECT_EQ(sliced->positionsOf("word5").size(), direct->positionsOf("word5").size());
  EXPECT_EQ(TrendingIndexAccess::tokenCountTotal(*sliced), TrendingIndexAccess::tokenCountTotal(*direct));
  EXPECT_TRUE(wait(buildTrendingCatalogueIndex(nullptr))->empty());
}

TEST(TrendingMatching, AcceptsTheClearBestAndRefusesTiesAndSequels) {
  TrendingRowsPtr rows = movies({"Matrix (1999)", "Matrix Resurrections (2021)", "Toy Story", "Dune (2021)",
                                 "Dune [LEG]", "Oppenheimer", "Barbie 4K"});
  TrendingIndexPtr index = buildTrendingCatalogueIndexNow(rows);
  // Toy Story 2 against Toy Story is the sequel case, 0.45, and is refused. Matrix from 1999
  // scores 1.0 on its own row and 0.43 on the 2021 one, a wide margin. The limit counts accepted
  // matches, not items tried: with 2, Barbie gets in although it comes fourth.
  std::vector<TrendingItem> items{item("Toy Story 2"), item("Matrix", "1999-03-31"), item("Dune", "2021-10-22"),
                                  item("Barbie"), item("Oppenheimer")};
  auto found = matchTrendingItems(items, *index, 30, kTrendingMovieThreshold);
  // Dune: two rows normalise to the title, the margin is 0: neither is taken.
  EXPECT_EQ(matchedNames(found), (std::vector<std::string>{"Matrix (1999)", "Barbie 4K", "Oppenheimer"}));
  for (const TrendingMatch& m : found) EXPECT_TRUE(isUnflaggedTrendingMatch(m));
  // The trending order is kept, and the limit holds.
  EXPECT_EQ(matchedNames(matchTrendingItems(items, *index, 2, kTrendingMovieThreshold)),
            (std::vector<std::string>{"Matrix (1999)", "Barbie 4K"}));
}

TEST(TrendingMatching, ARowIsUsedOnceAndTheMarginDecides) {
  TrendingRowsPtr rows = movies({"Breaking Bad", "Breaking Bad BR", "Dark"});
  TrendingIndexPtr index = buildTrendingCatalogueIndexNow(rows);
  // 1.0 against 0.95: a margin of 0.05 accepts the equal name. The second entry of the same
  // title sees only the other row, 0.95 with nothing second: accepted too.
  auto found = matchTrendingItems({item("Breaking Bad"), item("Breaking Bad")}, *index, 30, kTrendingMovieThreshold);
  EXPECT_EQ(matchedNames(found), (std::vector<std::string>{"Breaking Bad", "Breaking Bad BR"}));
  // The series threshold refuses what the movie one takes.
  // Three of four words: 0.75.
  TrendingIndexPtr other = buildTrendingCatalogueIndexNow(movies({"Alpha Bravo Charlie Delta"}));
  // Same item and same index, with just the threshold changed: the row's score lies between the
  // two constants, and moving either one past it breaks one of these two checks.
  EXPECT_EQ(matchTrendingItems({item("Alpha Bravo Charlie")}, *other, 30, kTrendingMovieThreshold).size(), 1u);
  EXPECT_EQ(matchTrendingItems({item("Alpha Bravo Charlie")}, *other, 30, kTrendingSeriesThreshold).size(), 0u);
}

// A hundred eligible films get ratings 0 to 9 as text, ten films to each, and an added time equal
// to their id. Five more rows rate 10 but fail on a blank cover, an adult flag or a category. Had
// one of them passed, it would head the list.
TEST(TrendingFallback, BestRatedEligibleRowsFillUpWithoutRepeats) {
  EncodableList list;
  for (int i = 1; i <= 100; ++i)
    list.push_back(EncodableMap{{"stream_id", i}, {"name", "Film " + std::to_string(i)},
                                {"stream_icon", "http://i/" + std::to_string(i)}, {"rating", std::to_string(i % 10)},
                                {"added", i}});
  // Not eligible, though rated best.
  list.push_back(EncodableMap{{"stream_id", 201}, {"name", "A"}, {"cover", " "}, {"rating", 10}});
  list.push_back(EncodableMap{{"stream_id", 202}, {"name", "B"}, {"cover", "x"}, {"rating", 10}, {"is_adult", true}});
  list.push_back(EncodableMap{{"stream_id", 203}, {"name", "C"}, {"cover", "x"}, {"rating", 10}, {"adult", "1"}});
  list.push_back(EncodableMap{{"stream_id", 204}, {"name", "D"}, {"cover", "x"}, {"rating", 10},
                              {"category_name", "Filmes XXX"}});
  list.push_back(EncodableMap{{"stream_id", 205}, {"name", "E"}, {"image", "x"}, {"rating", 10}, {"category", "+18"}});
  TrendingRowsPtr rows = rowsOf(list);

  auto top = topRatedCatalogueRows(rows, 3);
  ASSERT_EQ(top.size(), 3u);
  // Rating 9 first, the newer added time first among equals.
  EXPECT_EQ(matchedNames(top), (std::vector<std::string>{"Film 99", "Film 89", "Film 79"}));
  // Ranks are handed out from 1 in list order, the tmdbId is filled from the row's stream_id, and
  // the rating text 9 becomes a vote of 9.0.
  EXPECT_EQ(top[0].item.rank, 1);
  EXPECT_EQ(top[2].item.rank, 3);
  EXPECT_EQ(top[0].item.tmdbId, 99);
  EXPECT_DOUBLE_EQ(top[0].item.voteAverage, 9.0);
  EXPECT_TRUE(top[0].fallback);
  EXPECT_TRUE(topRatedCatalogueRows(rows, 0).empty());
  EXPECT_THROW(topRatedCatalogueRows(rows, -1), std::invalid_argument);

  TrendingIndexPtr index = buildTrendingCatalogueIndexNow(rows);
  auto matches = matchTrendingItems({item("Film 99"), item("Film 12"), item("Film 13"), item("Film 14")}, *index, 30,
                                    kTrendingMovieThreshold);
  ASSERT_EQ(matches.size(), 4u);
  // The four matches stay in front and 26 rows follow: the nine other films rated 9, the ten rated
  // 8 and seven rated 7. Of the matches, Film 99 alone would come up again in that stretch, since
  // 12, 13 and 14 rate 2 to 4.
  auto filled = trendingFallback(matches, rows, 30);
  ASSERT_EQ(filled.size(), 30u);
  std::set<std::string> keys;
  for (const TrendingMatch& m : filled) keys.insert(trendingRowKey(m.catalogueRow()));
  EXPECT_EQ(keys.size(), 30u);
  EXPECT_EQ(std::count_if(filled.begin(), filled.end(), isUnflaggedTrendingMatch), 4);
  EXPECT_EQ(matchedNames(filled)[4], "Film 89");  // Film 99 is a match already
  for (const TrendingMatch& m : filled) EXPECT_LT(*m.catalogueRow().get("stream_id").asInt(), 200);
  EXPECT_TRUE(compareByRank(top[0], top[1]));
  EXPECT_FALSE(compareByRank(top[1], top[0]));
}

// The matcher (postings, relevance cut) against the rules read literally (every entry scored):
// the same rows for the same items, over hand-picked traps and over a generated catalogue with
// labels, tags, years, sequels and shared words.
TEST(TrendingMatching, TheIndexedMatcherGivesTheRowsOfAPlainScan) {
  struct Caso {
    std::vector<std::string> names;
    std::vector<TrendingItem> items;
    double threshold;
  };
  // Up has no word of three characters, so its word overlap is 0 and the equal name has to find
  // it. Dark Dark Dark repeats one word, which counts once. In the first group two rows normalise
  // to matrix, so the item Matrix meets a tie.
  const std::vector<Caso> casos = {
      {{"Matrix (1999)", "Matrix Reloaded", "The Matrix 4K", "BR | Matrix [LEG]"},
       {item("Matrix", "1999-03-31"), item("The Matrix"), item("Matrix Reloaded", "2003-05-15")}, kTrendingMovieThreshold},
      {{"Toy Story", "Toy Story 2", "Toy Story 3 (2010)", "Story"}, {item("Toy Story 2"), item("Toy Story 3", "2010"), item("Toy Story")},
       kTrendingMovieThreshold},
      {{"Up", "Up (2009)", "Homem-Aranha: Sem Volta Para Casa", "Homem Aranha"},
       {item("Up"), item("Homem-Aranha: Sem Volta para Casa", "", std::string("Spider-Man: No Way Home"))}, kTrendingSeriesThreshold},
      {{"Dark", "Dark Matter", "The Dark Knight", "Dark Dark Dark"}, {item("Dark"), item("Dark Matter"), item("The Dark Knight")},
       kTrendingSeriesThreshold},
  };
  for (const Caso& c : casos) {
    auto index = buildTrendingCatalogueIndexNow(movies(c.names));
    const auto scan = narvo::test::matchTrendingItemsByScan(c.items, *index, 30, c.threshold);
    const auto indexed = matchTrendingItems(c.items, *index, 30, c.threshold);
    EXPECT_EQ(matchedNames(indexed), matchedNames(scan)) << c.names[0];
  }

  // With a fixed seed a failure repeats from run to run. Each draw moves the generator on, so
  // adding or moving one changes the names that follow.
  std::mt19937 rng(78);
  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) {
    // Builds names such as PT | Duna Rio 3 (2004) [LEG]: about one in five has the label, one in
    // four a number from 2 to 4, one in three a year from 1990 to 2019, and one in six the tag.
    std::string n = rng() % 5 == 0 ? "PT | " : "";
    for (std::size_t w = 0, words = 1 + rng() % 3; w < words; ++w) n += (w ? " " : "") + std::string(kNomes[rng() % kNomes.size()]);
    if (rng() % 4 == 0) n += " " + std::to_string(2 + rng() % 3);
    if (rng() % 3 == 0) n += " (" + std::to_string(1990 + rng() % 30) + ")";
    if (rng() % 6 == 0) n += " [LEG]";
    names.push_back(std::move(n));
  }
  auto index = buildTrendingCatalogueIndexNow(movies(names));
  std::vector<TrendingItem> items;
  for (int i = 0; i < 300; ++i) {
    std::string title = names[rng() % names.size()];
    // Every third title is two random words that may fit no row. The others copy a row's full
    // name, label and tags included, and so have at least one row that normalises alike.
    if (i % 3 == 0) title = kNomes[rng() % kNomes.size()] + std::string(" ") + kNomes[rng() % kNomes.size()];
    items.push_back(item(title, std::to_string(1990 + rng() % 30) + "-01-01", std::nullopt, i + 1));
  }
  for (double threshold : {kTrendingMovieThreshold, kTrendingSeriesThreshold}) {
    const auto scan = narvo::test::matchTrendingItemsByScan(items, *index, 300, threshold);
    const auto indexed = matchTrendingItems(items, *index, 300, threshold);
    ASSERT_EQ(indexed.size(), scan.size()) << threshold;
    ASSERT_GT(indexed.size(), 20u) << "a table that matches little tests little";
    for (std::size_t i = 0; i < scan.size(); ++i) {
      // Compared by row and not by name, because generated names repeat: a match on the wrong twin
      // would pass a check of names.
      EXPECT_EQ(indexed[i].row, scan[i].row) << i;
      EXPECT_EQ(indexed[i].item.rank, scan[i].item.rank) << i;
    }
  }
}

}  // namespace
}  // namespace narvo::catalogue_data
