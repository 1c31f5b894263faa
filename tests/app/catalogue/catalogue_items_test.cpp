// ContentItem fields and name cleaning, category grouping and orders, the catalogue search and
// its tiers, and CatalogIndex lookups, over real CatalogueRows built in the tests.
#include <gtest/gtest.h>

#include <map>

#include <chrono>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/category_grouping.hpp"
#include "app/catalogue/category_groups.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::catalogue {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using namespace std::chrono_literals;

// Builds real CatalogueRows, so items read their fields through the same row type as in the
// application.
RowsPtr rowsOf(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// The list has no other owner once this returns, so the item itself has to keep its rows alive.
ContentItem itemOf(TipoDeItem kind, EncodableMap row) { return ContentItem(kind, rowsOf({std::move(row)}), 0); }

// Unlike itemOf, puts all the items on one shared list, so rowIndex tells them apart.
std::vector<ContentItem> itemsOf(TipoDeItem kind, const std::vector<EncodableMap>& maps) {
  RowsPtr rows = rowsOf(maps);
  std::vector<ContentItem> out;
  for (std::size_t i = 0; i < rows->size(); ++i) out.emplace_back(kind, rows, i);
  return out;
}

// ---- items ----------------------------------------------------------------------------------

TEST(ContentItemTest, IdsKeysAndProgressIds) {
  // A film's key and progress id both carry "movie_", a series has the prefix in its key only, and
  // a channel uses the bare id for both. A series reads series_id even when a stream_id is
  // present. A missing id and a null one both read as empty text, which leaves just the prefix.
  struct Case {
    TipoDeItem kind;
    EncodableMap row;
    const char *id, *key, *progress;
  };
  const Case cases[] = {
      {TipoDeItem::filme, {{"stream_id", 42}}, "42", "movie_42", "movie_42"},
      {TipoDeItem::serie, {{"series_id", 7}, {"stream_id", 1}}, "7", "series_7", "7"},
      {TipoDeItem::canal, {{"stream_id", "9"}}, "9", "9", "9"},
      {TipoDeItem::filme, {{"name", "x"}}, "", "movie_", "movie_"},
      {TipoDeItem::filme, {{"stream_id", nullptr}}, "", "movie_", "movie_"},
      {TipoDeItem::filme, {{"stream_id", 42.0}}, "42", "movie_42", "movie_42"},
  };
  for (const auto& c : cases) {
    ContentItem item = itemOf(c.kind, c.row);
    EXPECT_EQ(item.id(), c.id);
    EXPECT_EQ(item.key(), c.key);
    EXPECT_EQ(item.progressId(), c.progress);
  }
  EXPECT_EQ(toString(TipoDeItem::serie), "TipoDeItem.serie");
}

TEST(ContentItemTest, DisplayNamesAreCleaned) {
  // Language tags come off one after another, as in "(PT) FR: Le Film", but only within a length:
  // "ABCD - " and "[ABCDE]" stay. A dash needs blanks around it to count as a separator. A name
  // that is nothing but a tag is kept, so that the title never becomes empty. The year 1899 is not
  // taken for a year, and non-breaking blanks collapse while a tab stays.
  const std::pair<const char*, const char*> cases[] = {
      {"[BR] Filme Exemplo (2019)", "Filme Exemplo"},
      {"  [PT]  ", "[PT]"},
      {"EN - Title", "Title"},
      {"EN-Title", "EN-Title"},
      {"(PT) FR: Le Film", "Le Film"},
      {"|HD| Big   Movie [2020] ", "Big Movie"}, {"|4K| Movie", "|4K| Movie"},
      {"ABCD - Thing", "ABCD - Thing"},
      {"[ABCDE] Thing", "[ABCDE] Thing"},
      {"Film (1899)", "Film (1899)"},
      {"Ação\u00a0\u00a0Total", "Ação Total"},
      {"One\tTab", "One\tTab"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(cleanDisplayName(in), out) << in;
    // The length is counted in characters, not bytes: "Ação Total" is 10 characters in 12 bytes.
    // It has to follow each cleaning rule, so a change in cleanDisplayName needs the same change
    // in displayNameLength.
    EXPECT_EQ(displayNameLength(in), characterCount(out)) << in;
  }
  ContentItem item = itemOf(TipoDeItem::filme, {{"stream_id", 42}, {"name", "[BR] Filme Exemplo (2019)"}});
  EXPECT_EQ(item.displayName(), "Filme Exemplo");
  // The row has no year field, so the year comes from the raw name; the display name has already
  // lost it.
  EXPECT_EQ(item.year(), 2019);
  // Without a "name" field the "title" field is used.
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"title", "Só o Título"}}).name(), "Só o Título");
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"name", "Ação É Já"}}).searchName(), "acao e ja");
}

TEST(ContentItemTest, CategoryNamesAreCleaned) {
  // A leading kind word goes only together with its separator and only when a name follows, so
  // "Movies-" stays whole. A leftover dash or bullet in front of the name goes too.
  const std::pair<const char*, const char*> cases[] = {
      {"Filmes | Ação", "Ação"},   {"filmes: Drama", "Drama"},       {"- Kids", "Kids"},
      {"SÉRIES | Drama", "Drama"}, {"Canais: • Esportes", "Esportes"}, {"Movies-", "Movies-"},
      {"Programas de TV - Reality", "Reality"}, {"Terror", "Terror"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanCategoryName(in), out) << in;
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"category_name", ""}}).categoryDisplayName(), "Sem Categoria");
  EXPECT_EQ(itemOf(TipoDeItem::filme, {}).categoryDisplayName(), "Sem Categoria");
  // categoryName keeps the server's text unchanged; only categoryDisplayName is cleaned and given
  // the fallback.
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"category_name", "Filmes | Ação"}}).categoryName(), "Filmes | Ação");
}

TEST(ContentItemTest, PicturesTakeTheFirstUsableAddress) {
  // The word null sent as text, even with blanks around it, counts as no address, just like an
  // empty one, and the next field is tried.
  ContentItem fallthrough = itemOf(TipoDeItem::filme, {{"stream_icon", "  null  "}, {"cover", ""},
                                                       {"movie_image", "http://img.example/p.jpg"}});
  EXPECT_EQ(fallthrough.posterUrl(), "http://img.example/p.jpg");
  EXPECT_TRUE(hasImage(fallthrough));
  ContentItem none = itemOf(TipoDeItem::filme, {{"stream_icon", "null"}, {"cover", " "}, {"cover_big", nullptr}});
  EXPECT_FALSE(none.posterUrl());
  EXPECT_FALSE(hasImage(none));

  struct Case {
    // Of a list only the first entry counts: an empty first entry means no backdrop, even with a
    // usable address after it. A path that begins with a slash gets the TMDB image address put in
    // front.
    EncodableValue backdrop;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {EncodableList{"", "http://img.example/b.jpg"}, std::nullopt},
      {EncodableList{}, std::nullopt},
      {"", std::nullopt},
      {EncodableList{"http://img.example/b.jpg", ""}, "http://img.example/b.jpg"},
      {"http://img.example/c.jpg", "http://img.example/c.jpg"},
      {"/abc.jpg", "https://image.tmdb.org/t/p/w1280/abc.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(itemOf(TipoDeItem::filme, {{"backdrop_path", c.backdrop}}).backdropUrl(), c.url);
}

TEST(ContentItemTest, RatingYearAndDates) {
  // A rating of "0" counts as not rated, so 4.2 out of 5 is doubled to 8.4. Values above 10 are
  // capped at 10. A decimal comma is read in "rating", while the same comma in "rating_5based"
  // gives no rating.
  struct Rating {
    EncodableMap row;
    std::optional<double> rating;
  };
  const Rating ratings[] = {
      {{{"rating", "7,5"}}, 7.5},
      {{{"rating", "0"}, {"rating_5based", "4.2"}}, 8.4},
      {{{"rating", "12"}}, 10.0},
      {{{"rating_5based", "3,5"}}, std::nullopt},
      {{{"rating", "nan"}}, std::nullopt},
      {{{"rating", 6}}, 6.0},
      {{}, std::nullopt},
  };
  for (const auto& r : ratings) {
    auto got = itemOf(TipoDeItem::filme, r.row).rating();
    // An assertion, since the comparison below it reads the value and must not do so when one side
    // is empty.
    ASSERT_EQ(got.has_value(), r.rating.has_value());
    if (got) EXPECT_DOUBLE_EQ(*got, *r.rating);
  }

  // Each source is tried in turn until one gives a plausible year: 1899 in "year" is refused and
  // the release date answers with 2001, and "201" is too short, so the 1999 in the name is used.
  // If none fits, there is no year.
  struct Year {
    EncodableMap row;
    std::optional<int> year;
  };
  const Year years[] = {
      {{{"year", "1899"}, {"releasedate", "2001-05-01"}}, 2001},
      {{{"year", 2015}}, 2015},
      {{{"release_date", "201"}, {"name", "Filme (1999)"}}, 1999},
      {{{"releaseDate", "abcd"}, {"name", "Filme"}}, std::nullopt},
      {{{"name", "Filme [2003] "}}, 2003},
      {{{"name", "Filme (1899)"}}, std::nullopt},
  };
  for (const auto& y : years) EXPECT_EQ(itemOf(TipoDeItem::filme, y.row).year(), y.year);

  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"added", "60"}}).addedAt(), AddedAt(60s));
  // An "added" of 0 gives no date and does not fall through to last_modified, which is used when
  // "added" is missing, as the next line shows.
  EXPECT_FALSE(itemOf(TipoDeItem::filme, {{"added", "0"}, {"last_modified", "100"}}).addedAt());
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"last_modified", 100}}).addedAt(), AddedAt(100s));
  EXPECT_FALSE(itemOf(TipoDeItem::filme, {{"added", "1.5"}}).addedAt());
  EXPECT_FALSE(itemOf(TipoDeItem::filme, {{"added", "2020-01-01"}}).addedAt());
  // A number of seconds too large for a date gives no date, just as a fraction or a written date
  // does.
  EXPECT_FALSE(itemOf(TipoDeItem::filme, {{"added", "99999999999999999"}}).addedAt());

  EXPECT_EQ(itemOf(TipoDeItem::filme, {}).containerExtension(), "mp4");
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"container_extension", "mkv"}}).containerExtension(), "mkv");
  // The default mp4 stands in for a missing field only; an empty extension sent by the server is
  // kept as it is.
  EXPECT_EQ(itemOf(TipoDeItem::filme, {{"container_extension", ""}}).containerExtension(), "");
  ContentItem live = itemOf(TipoDeItem::canal, {{"num", 3}, {"epg_channel_id", "a.br"}, {"category_id", 5}});
  EXPECT_EQ(live.number(), "3");
  EXPECT_EQ(live.epgChannelId(), "a.br");
  EXPECT_EQ(live.categoryId(), "5");
}

TEST(ContentItemTest, EqualByKindAndId) {
  // Two rows with the same id and different names: equality looks at kind and id, not at the row,
  // and the hash has to agree with it for items to work as keys of unordered containers.
  RowsPtr rows = rowsOf({{{"stream_id", 5}, {"name", "A"}}, {{"stream_id", 5}, {"name", "B"}}});
  ContentItem a(TipoDeItem::filme, rows, 0), b(TipoDeItem::filme, rows, 1), c(TipoDeItem::canal, rows, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ContentItem>()(a), std::hash<ContentItem>()(b));
  EXPECT_FALSE(a == c);
  // The list has rows 0 and 1, so index 2 is the first invalid one; it is refused on construction
  // and not on the first read.
  EXPECT_THROW(ContentItem(TipoDeItem::filme, rows, 2), std::out_of_range);
}

// ---- grouping -----------------------------------------------------------------------------------

std::vector<std::string> titles(const std::vector<CategorySection>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(s.title);
  return out;
}

TEST(CategoryGroupingTest, TheFiveOrdersPutAdultCategoriesLast) {
  // The counts are XXX Adultos 3, Terror 2 and one each for the others. The adult category is both
  // first in the list and the largest, so each order has a reason to put it elsewhere than last.
  auto items = itemsOf(TipoDeItem::filme, {
                                              {{"category_name", "XXX Adultos"}},
                                              {{"category_name", "Terror"}},
                                              {{"category_name", "Ação"}},
                                              {{"category_name", "XXX Adultos"}},
                                              {{"category_name", "XXX Adultos"}},
                                              {{"category_name", "★ Lançamentos"}},
                                              {{"category_name", "Drama"}},
                                              {{"category_name", "Terror"}},
                                          });
  using O = OrdemDasCategorias;
  // The starred name shows the difference between the orders: recomendada puts it after Terror,
  // while the two alphabetical ones place it by its letter l, between Drama and Terror.
  EXPECT_EQ(titles(groupItemsByCategory(items, O::recomendada, "filme")),
            (std::vector<std::string>{"Ação", "Drama", "Terror", "★ Lançamentos", "XXX Adultos"}));
  EXPECT_EQ(titles(groupItemsByCategory(items, O::alfabetica, "filme")),
            (std::vector<std::string>{"Ação", "Drama", "★ Lançamentos", "Terror", "XXX Adultos"}));
  EXPECT_EQ(titles(groupItemsByCategory(items, O::alfabeticaInversa, "filme")),
            (std::vector<std::string>{"Terror", "★ Lançamentos", "Drama", "Ação", "XXX Adultos"}));
  // Ação, Drama and Lançamentos tie with one item each and are then listed alphabetically.
  EXPECT_EQ(titles(groupItemsByCategory(items, O::maisConteudo, "filme")),
            (std::vector<std::string>{"Terror", "Ação", "Drama", "★ Lançamentos", "XXX Adultos"}));
  EXPECT_EQ(titles(groupItemsByCategory(items, O::daLista, "filme")),
            (std::vector<std::string>{"Terror", "Ação", "★ Lançamentos", "Drama", "XXX Adultos"}));

  auto sections = groupItemsByCategory(items, O::recomendada, "filme");
  // The key joins the given prefix to the title, and the items inside a section stay in row order,
  // here rows 1 and 7.
  EXPECT_EQ(sections[2].key, "filme:Terror");
  ASSERT_EQ(sections[2].items.size(), 2u);
  EXPECT_EQ(sections[2].items[0].rowIndex(), 1u);
  EXPECT_EQ(sections[2].items[1].rowIndex(), 7u);
  EXPECT_EQ(categorySortKey("★ Lançamentos"), "lancamentos");
}

TEST(CategoryGroupingTest, SameNormalisedNamesStayTogetherFirst) {
  // "Ação" and "ação" remain two sections, because their titles differ, but they sort as equals
  // and so stand side by side in the order they were met.
  auto items = itemsOf(TipoDeItem::filme, {{{"category_name", "Terror"}},
                                           {{"category_name", "Ação"}},
                                           {{"category_name", "XXX Adultos"}},
                                           {{"category_name", "ação"}}});
  EXPECT_EQ(titles(groupItemsByCategory(items, OrdemDasCategorias::recomendada, "filme")),
            (std::vector<std::string>{"Ação", "ação", "Terror", "XXX Adultos"}));
}

TEST(CategoryGroupingTest, AdultNames) {
  // The text alone decides: "Adulterado" counts as adult, and 18 counts only with a plus before or
  // after it.
  const std::pair<const char*, bool> cases[] = {
      {"Adultos", true}, {"XXX", true},     {"+18 Filmes", true}, {"Filmes 18+", true},
      {"ADULT", true},   {"Adulterado", true}, {"Ação", false},   {"18 anos", false},
  };
  for (const auto& [name, adult] : cases) EXPECT_EQ(isAdultCategoryName(name), adult) << name;
}

class RowGroupingTest : public core::test::AsyncTest {};

TEST_F(RowGroupingTest, FavouritesFirstPrefixesStrippedInSlices) {
  // Row 1 is a favourite and leaves its own category, which is why "Ação" has no rows in the end.
  // A category of blanks becomes the empty name, and a missing one becomes "Sem Categoria".
  std::vector<EncodableMap> maps = {
      {{"stream_id", 1}, {"category_name", "Ação"}},
      {{"stream_id", 2}, {"category_name", "Filmes - Comédia"}},
      {{"stream_id", 3}, {"category_name", "SÉRIES: Drama"}},
      {{"stream_id", 4}, {"category_name", "   "}},
      {{"stream_id", 5}, {"category_name", "XXX"}},
      {{"stream_id", 6}},
      {{"category_name", "Zeta"}},
  };
  // These ids start at 100, so none of them is the "movie_7" in the favourites. With the seven
  // rows above this makes 1001, and 995 of them are in "Zeta".
  for (int i = 0; i < 994; ++i) maps.push_back({{"stream_id", 100 + i}, {"category_name", "Zeta"}});
  RowsPtr rows = rowsOf(maps);
  ASSERT_EQ(rows->size(), 1001u);
  // The grouping pauses on this clock, so it stands still until the test moves the time forward.
  core::FakeClock clock;
  auto out = watch(groupRowsByCategory(rows, {"movie_1", "movie_7"}, "movie", clock));
  int pauses = 0;
  // The condition also does the work: each time a pause is pending it counts it and advances the
  // clock by 1 ms, which lets the next slice run.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
    if (clock.pendingTimers() > 0) {
      ++pauses;
      clock.advance(1ms);
    }
    return out->done;
  }));
  ASSERT_FALSE(out->error) << core::test::errorText(*out);
  EXPECT_EQ(pauses, 3);
  const CategoryGroups& g = *out->value;
  EXPECT_EQ(g.orderedNames, (std::vector<std::string>{"Favoritos", "", "Comédia", "Sem Categoria", "SÉRIES: Drama", "Zeta", "XXX"}));
  EXPECT_EQ(g.rowsOf("Favoritos")->size(), 1u);
  EXPECT_EQ(g.rowsOf("Ação"), nullptr);
  EXPECT_EQ(g.rowsOf("Zeta")->size(), 995u);  // the row without an id has the key "movie_null", no favourite
  // rowsByCategory does not follow the display order: the favourites are first in orderedNames but
  // last here. Use orderedNames wherever the order matters.
  EXPECT_EQ(g.rowsByCategory.back().first, "Favoritos");
}

TEST_F(RowGroupingTest, NoFavouritesNoFavoritosAndAServerFavoritosStaysFirst) {
  // The favourite "movie_1" does not match series 1, as the keys differ in their prefix. The
  // "Favoritos" here is the server's own category, and it is placed first all the same.
  RowsPtr rows = rowsOf({{{"series_id", 1}, {"category_name", "Drama"}}, {{"series_id", 2}, {"category_name", "Favoritos"}}});
  CategoryGroups g = wait(groupSeriesRowsByCategory(rows, {"movie_1"}));
  EXPECT_EQ(g.orderedNames, (std::vector<std::string>{"Favoritos", "Drama"}));
  RowsPtr plain = rowsOf({{{"series_id", 1}, {"category_name", "Drama"}}});
  EXPECT_EQ(wait(groupSeriesRowsByCategory(plain, {})).orderedNames, std::vector<std::string>{"Drama"});
  // A category name that is a number is an error for the whole grouping and is not turned into
  // text.
  RowsPtr bad = rowsOf({{{"series_id", 1}, {"category_name", 5}}});
  EXPECT_THROW(wait(groupSeriesRowsByCategory(bad, {})), core::FormatError);
}

// ---- search -------------------------------------------------------------------------------------

TEST(SearchTierTest, TiersOfNames) {
  // A lower tier is a better match, and -1 means no match by tier.
  struct Case {
    const char* name;  // as a searchName
    const char* q;
    int tier;
  };
  // Punctuation is ignored, so "spiderman" equals "spider man" (0). Beginning the name gives 1 and
  // beginning a later word gives 2. Two letters inside a word do not count, as with "ab" in
  // "cabana", but three do, as with "ssi" in "mission". Words found out of order give 6, and
  // "misson", one letter short of "mission", gives 7.
  const Case cases[] = {
      {"matrix", "matrix", 0},
      {"matrix reloaded", "matrix", 1},
      {"the matrix", "matrix", 2},
      {"spider-man: homecoming", "spider man", 1},
      {"spiderman", "spider man", 0},
      {"spider-man", "man der", 6},
      {"cabana", "ab", -1},
      {"a cabana", "ca", 2},
      {"x-cabana", "aban", 4},
      {"x-cabanas grandes", "aban", 5},
      {"o abc", "abc", 2},
      {"xabcd", "abcd", 4},
      {"mission impossible", "misson", 7},
      {"mission", "ssi", 4},
  };
  for (const auto& c : cases) {
    const std::string q = c.q;
    EXPECT_EQ(searchMatchTier(c.name, q, tokenizeSearchText(q)), c.tier) << c.name << " / " << c.q;
  }
  EXPECT_EQ(editDistanceWithin("kitten", "sitting", 3), 3u);
  // The true distance is 3, but beyond the limit the result only says that it was passed, here as
  // 2. The next line gives 3 for a limit of 1, so callers should test for "greater than the limit"
  // and not for one exact value.
  EXPECT_EQ(editDistanceWithin("kitten", "sitting", 1), 2u);
  EXPECT_EQ(editDistanceWithin("", "abc", 1), 3u);
  // Counts characters: ç for c is one edit, though in UTF-8 two bytes stand against one.
  EXPECT_EQ(editDistanceWithin("ação", "acão", 1), 1u);
  EXPECT_EQ(compactName("spider-man: 2"), "spiderman2");
  // Punctuation goes but accents stay, so compactName does not replace normalizeSearchText.
  EXPECT_EQ(compactName("ação-já"), "açãojá");
  EXPECT_EQ(tokenizeSearchText("ação-já 2").size(), 3u);
}

TEST(SearchTokensTest, EveryTokenInTheCompactNormalisedText) {
  // Every token has to be found, so "pilot good" fails on its second word. A query without tokens,
  // whether empty or made of dashes, matches any text, so a caller that wants no results for it
  // must check that first.
  struct Case {
    const char* text;
    const char* query;
    bool matches;
  };
  const Case cases[] = {
      {"Breaking Bad Pilot", "bad pilot", true},
      {"Breaking Bad Pilot", "pilot good", false},
      {"Spider-Man: No Way Home", "spiderman", true},  // tokens meet across punctuation
      {"Ação em Dobro", "acao dobro", true},
      {"A Casa", "", true},
      {"A Casa", "  -- ", true},  // no tokens
      {"", "x", false},
  };
  for (const auto& c : cases) {
    const std::string q = normalizeSearchText(c.query);
    // Both sides go through the same normalising; without it "Ação" and "acao" would not meet.
    EXPECT_EQ(matchesSearchTokens(normalizeSearchText(c.text), tokenizeSearchText(q)), c.matches)
        << c.text << " / " << c.query;
  }
}

class CatalogIndexTest : public core::test::AsyncTest {
 protected:
  // Returns only when the rebuild has finished, so a test may read the index on the next line.
  // Kinds left out get an empty list, and each further call replaces what the index held.
  void build(std::vector<EncodableMap> movies, std::vector<EncodableMap> series = {},
             std::vector<EncodableMap> live = {}) {
    wait(index.rebuildFrom(std::string("acc"), rowsOf(movies), rowsOf(series), rowsOf(live),
                           OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada,
                           OrdemDasCategorias::recomendada));
  }
  static std::vector<std::string> names(const std::vector<ContentItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.emplace_back(i.name());
    return out;
  }
  CatalogIndex index{nullptr};
};

TEST_F(CatalogIndexTest, SearchGateTiersAccentsAndApproximateLast) {
  build({{{"stream_id", 1}, {"name", "The Matrix"}},
         {{"stream_id", 2}, {"name", "Matrix Reloaded"}},
         {{"stream_id", 3}, {"name", "Matrix"}},
         {{"stream_id", 4}, {"name", "Ação Total"}},
         {{"stream_id", 5}, {"name", "Cabana"}},
         {{"stream_id", 6}, {"name", "Abc"}}},
        {{{"series_id", 1}, {"name", "Matrix: A Série"}}}, {{{"stream_id", 9}, {"name", "Canal Matrix HD"}}});
  // The exact name comes first (tier 0), then the name that begins with the word (1), then the one
  // with a later word (2), although the rows were given the other way round.
  EXPECT_EQ(names(index.search("Matrix").movies), (std::vector<std::string>{"Matrix", "Matrix Reloaded", "The Matrix"}));
  EXPECT_EQ(names(index.search("matrix").series), std::vector<std::string>{"Matrix: A Série"});
  EXPECT_EQ(names(index.search("MATRIX").channels), std::vector<std::string>{"Canal Matrix HD"});
  EXPECT_EQ(names(index.search("ação").movies), std::vector<std::string>{"Ação Total"});
  EXPECT_EQ(names(index.search("acao").movies), std::vector<std::string>{"Ação Total"});
  // This five-letter word is one letter short of "matrix" and finds nothing, while the six-letter
  // "misson" in the tier test still reaches tier 7.
  EXPECT_TRUE(index.search("matrx").movies.empty());
  // "ab" begins the word "abc" (tier 2) and is only inside "cabana" (tier -1): the latter last.
  EXPECT_EQ(names(index.search("ab").movies), (std::vector<std::string>{"Abc", "Cabana"}));
  // A search needs at least two characters and a token: "  x  " is one letter once trimmed, and
  // "--" is long enough but holds no token.
  for (const char* gate : {"", "m", "  x  ", "--", "-- -"}) {
    CatalogSearchResult r = index.search(gate);
    EXPECT_TRUE(r.movies.empty() && r.series.empty() && r.channels.empty()) << gate;
  }
}

TEST_F(CatalogIndexTest, AtMost400PerKindShorterDisplayNamesFirst) {
  std::vector<EncodableMap> movies;
  // All 450 names match "star" at their beginning, so the tier cannot order them and the length of
  // the name does. The number of x's runs from 0 to 6 to give different lengths.
  for (int i = 0; i < 450; ++i)
    movies.push_back({{"stream_id", i}, {"name", "Star " + std::string(static_cast<std::size_t>(i % 7), 'x') + " " + std::to_string(i)}});
  build(movies);
  auto found = index.search("star").movies;
  ASSERT_EQ(found.size(), 400u);
  // Sizes in bytes will do here, because these names are plain ASCII.
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_LE(found[i - 1].displayName().size(), found[i].displayName().size());
}

TEST_F(CatalogIndexTest, LookupsSectionsAndRevisions) {
  // Before the first rebuild the index answers with nothing instead of failing.
  EXPECT_FALSE(index.built());
  EXPECT_FALSE(index.itemById(TipoDeItem::filme, "1"));
  int notified = 0;
  index.addListener([&] { ++notified; });
  build({{{"stream_id", 1}, {"name", "A"}, {"category_name", "Drama"}},
         {{"stream_id", 10}, {"name", "B"}, {"category_name", "Filmes | Ação"}},
         {{"stream_id", 1}, {"name", "C"}, {"category_name", "Drama"}}},
        {}, {{{"stream_id", 3}, {"name", "Canal"}}});
  EXPECT_TRUE(index.built());
  EXPECT_EQ(index.revision(), 1u);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(index.accountId(), "acc");
  EXPECT_EQ(index.movies().size(), 3u);
  // Two rows share id 1 and the later one, "C", answers the lookup. Both stay in the list and in
  // their section, which is why Drama has two items below.
  EXPECT_EQ(index.itemById(TipoDeItem::filme, "1")->name(), "C");
  EXPECT_EQ(index.itemById(TipoDeItem::canal, "3")->name(), "Canal");
  // Ids are looked up within their kind: film 1 exists, but there is no channel 1.
  EXPECT_FALSE(index.itemById(TipoDeItem::canal, "1"));
  EXPECT_FALSE(index.itemById(TipoDeItem::serie, "1"));
  ASSERT_EQ(index.movieSections().size(), 2u);
  EXPECT_EQ(index.movieSections()[0].key, "filme:Ação");
  EXPECT_EQ(index.movieSections()[1].items.size(), 2u);
  EXPECT_EQ(index.channelSections()[0].key, "canal:Sem Categoria");
  EXPECT_EQ(index.movies()[1].categoryDisplayName(), "Ação");
  // A rebuild with empty lists is a rebuild like any other: it raises the revision and clears the
  // old items.
  build({});
  EXPECT_EQ(index.revision(), 2u);
  EXPECT_TRUE(index.movies().empty());
}

// The index is built in chunks of 16,384 rows: a short category name met again in a later chunk,
// after the category list has grown, is still the same category.
TEST_F(CatalogIndexTest, ACategoryMetAgainInALaterChunkIsOneSection) {
  const std::vector<std::string> first = {"Drama", "Ação", "Terror", "Comédia", "Romance"};
  // The known names return between new ones, so their place in the row order differs from the
  // first chunk and cannot be what identifies them.
  const std::vector<std::string> later = {"Suspense", "Drama", "Família", "Ação", "Anime", "Terror", "Guerra",
                                          "Comédia", "Faroeste", "Romance"};
  std::vector<EncodableMap> movies;
  std::map<std::string, std::size_t> expected;
  for (int i = 0; i < 40000; ++i) {
    const auto& names = i < 16384 ? first : later;
    const std::string& category = names[static_cast<std::size_t>(i) % names.size()];
    ++expected[category];
    movies.push_back({{"stream_id", i}, {"name", "T" + std::to_string(i)}, {"category_name", category}});
  }
  build(movies);
  std::map<std::string, std::size_t> counts;
  // The map keeps one entry per title, so emplace reports a title that comes a second time. That
  // tells a split category apart from a wrong count.
  for (const auto& section : index.movieSections())
    EXPECT_TRUE(counts.emplace(section.title, section.items.size()).second) << section.title << " twice";
  EXPECT_EQ(counts, expected);
}

// A chunk whose ids all print back from a number keeps them as numbers; one id that does not
// (leading zero, sign, past 10^9, a letter, empty) keeps the whole chunk as text. Every item's id,
// key and lookup read the same either way: each trap in a list of its own, and one trap among
// 40,000 rows (numeric chunks around a text one).
TEST_F(CatalogIndexTest, IdsReadTheSameKeptAsNumbersOrAsText) {
  // 999999999 and 1000000000 lie on either side of the limit, and 4294967296 is 2^32, which would
  // turn into 0 in 32 bits.
  const std::vector<EncodableValue> traps = {EncodableValue(std::string("007")), EncodableValue(std::string("0")),
                                             EncodableValue(999999999),          EncodableValue(1000000000),
                                             EncodableValue(std::int64_t{4294967296}), EncodableValue(-5),
                                             EncodableValue(std::string("12a")), EncodableValue(std::string("")),
                                             EncodableValue(std::string(" 42")), EncodableValue(std::string("+8"))};
  std::vector<std::pair<std::size_t, std::size_t>> lists;  // rows, trap
  for (std::size_t t = 0; t < traps.size(); ++t) lists.emplace_back(100, t);
  // The trap lands in row 20,000, which is in the second chunk (rows 16,384 to 32,767); the first
  // and third chunks hold ordinary ids only.
  lists.emplace_back(40000, 0);
  for (const auto& [count, trap] : lists) {
    std::vector<EncodableMap> movies;
    for (std::size_t i = 0; i < count; ++i) {
      const int number = static_cast<int>(i) + 1;
      // Every third id is sent as text and the others as integers, so one chunk mixes both forms
      // of ordinary numbers.
      EncodableValue id = i % 3 == 0 ? EncodableValue(std::to_string(number)) : EncodableValue(number);
      if (i == count / 2) id = traps[trap];
      movies.push_back({{"stream_id", id}, {"name", "T" + std::to_string(i)}});
    }
    RowsPtr rows = rowsOf(movies);
    wait(index.rebuildFrom(std::string("acc"), rows, rowsOf({}), rowsOf({}), OrdemDasCategorias::recomendada,
                           OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada));
    const auto& items = index.movies();
    ASSERT_EQ(items.size(), movies.size());
    std::map<std::string, std::size_t> lastOf;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // An item made straight from the row, without the index, serves as the reference for id and
      // key.
      const ContentItem plain(TipoDeItem::filme, rows, i);
      ASSERT_EQ(items[i].id(), plain.id()) << trap << " " << i;
      ASSERT_EQ(items[i].key(), plain.key()) << trap << " " << i;
      lastOf[std::string(plain.id())] = i;
    }
    for (const auto& [id, at] : lastOf) {
      auto found = index.itemById(TipoDeItem::filme, id);
      ASSERT_TRUE(found) << trap << " " << id;
      EXPECT_EQ(found->name(), "T" + std::to_string(at)) << trap << " " << id;
    }
    // Near misses that a loose conversion would accept: "1 " could be read as 1, and 4294967297
    // cut to 32 bits is 1, an id that exists. A lookup must compare the exact text.
    for (const char* absent : {"00", "400001", "4294967297", "-6", "1 "})
      EXPECT_FALSE(index.itemById(TipoDeItem::filme, absent)) << trap << " " << absent;
  }
}

// Category numbers take 16 bits up to 65,536 categories and 32 past them: each item keeps its
// own category and each section its members on both sides of the line.
TEST_F(CatalogIndexTest, EveryItemKeepsItsCategoryPast65536Categories) {
  // 65,536 categories use the 16-bit numbers 0 to 65,535 completely. With 70,000, number 65,536
  // cut to 16 bits would be 0 again and two categories would merge.
  for (int count : {65536, 70000}) {
    std::vector<EncodableMap> movies;
    // The ten extra rows wrap round to C0 to C9, so these sections have two members, far apart in
    // the list, and all others have one. The check on section sizes below relies on it.
    for (int i = 0; i < count + 10; ++i)
      movies.push_back({{"stream_id", i}, {"name", "T" + std::to_string(i)}, {"category_name", "C" + std::to_string(i % count)}});
    build(movies);
    const auto& items = index.movies();
    ASSERT_EQ(items.size(), movies.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      ASSERT_EQ(items[i].categoryDisplayName(), "C" + std::to_string(static_cast<int>(i) % count)) << count << " " << i;
    ASSERT_EQ(index.movieSections().size(), static_cast<std::size_t>(count));
    for (const auto& section : index.movieSections()) {
      const std::size_t expected = std::stoi(section.title.substr(1)) < 10 ? 2 : 1;
      ASSERT_EQ(section.items.size(), expected) << count << " " << section.title;
      for (const auto& item : section.items) ASSERT_EQ(item.categoryDisplayName(), section.title);
    }
  }
}

TEST_F(CatalogIndexTest, RowPredicates) {
  build({{{"stream_id", 10}, {"name", "Ref"}, {"category_name", "Ação"}, {"rating", "6.5"}, {"stream_icon", "http://i/p.jpg"}},
         {{"stream_id", 2}, {"name", "Two"}, {"category_name", "Ação"}, {"rating", "9"}, {"added", "200"}},
         {{"stream_id", 100}, {"name", "Hundred"}, {"category_name", "Drama"}, {"added", "100"}},
         {{"stream_id", 1}, {"name", "One"}, {"category_name", "Filmes | Ação"}}});
  const auto& m = index.movies();
  // Ids are compared as text: "2" and "100" come after "10" and "1" comes before it. By number, 2
  // would not come after 10.
  EXPECT_TRUE(isAfterReferenceId(m[0], m[1]));
  EXPECT_TRUE(isAfterReferenceId(m[0], m[2]));
  EXPECT_FALSE(isAfterReferenceId(m[0], m[3]));
  EXPECT_TRUE(isSameCategoryOtherTitle(m[0], m[1]));
  // The categories are compared by their cleaned names, so "Filmes | Ação" and "Ação" are the
  // same. An item is never its own neighbour, as the next line checks.
  EXPECT_TRUE(isSameCategoryOtherTitle(m[0], m[3]));
  EXPECT_FALSE(isSameCategoryOtherTitle(m[0], m[0]));
  EXPECT_FALSE(isSameCategoryOtherTitle(m[0], m[2]));
  EXPECT_TRUE(isTopRatedWithImage(m[0]));
  EXPECT_FALSE(isTopRatedWithImage(m[1]));  // no poster
  EXPECT_TRUE(compareByAddedDesc(m[1], m[2]));
  // An item with a date goes before one without. Of two undated items neither goes first, which a
  // sort needs from its comparison.
  EXPECT_TRUE(compareByAddedDesc(m[2], m[3]));
  EXPECT_FALSE(compareByAddedDesc(m[3], m[0]));
}

TEST_F(CatalogIndexTest, AnOvertakenRebuildInstallsNothing) {
  // Started but not waited for, so the rebuild below begins while this one is still under way.
  auto first = watch(index.rebuildFrom(std::string("old"), rowsOf({{{"stream_id", 1}}}), nullptr, nullptr,
                                       OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada,
                                       OrdemDasCategorias::recomendada));
  build({{{"stream_id", 2}}, {{"stream_id", 3}}});
  // The older rebuild has to have ended before the checks; otherwise a late install by it would go
  // unseen. The revision stays at 1, so the overtaken one did not count as a build.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return first->done; }));
  EXPECT_EQ(index.revision(), 1u);
  EXPECT_EQ(index.accountId(), "acc");
  EXPECT_EQ(index.movies().size(), 2u);
}

}  // namespace
}  // namespace narvo::catalogue
