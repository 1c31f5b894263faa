// The start page's rules over a catalogue built in memory: the top-rated and recent selections,
// the carousel's slides, the category rows with adult names, the carousel height and timer on the
// fake clock, the continue-watching and recent-channel entries, and the hidden categories of the
// real parental provider (PIN in a temporary secure store).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/browse/carrossel_em_destaque.hpp"
#include "app/browse/estado_do_carrossel.hpp"
#include "app/browse/featured_slide.hpp"
#include "app/browse/ocultos_do_inicio.hpp"
#include "app/browse/regras_do_inicio.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/core/async/fake_clock.hpp"
#include "tests/app/catalogue/catalog_index_test_access.hpp"
#include "tests/app/settings/parental_test_support.hpp"

namespace narvo::browse {
namespace {

using catalogue::CatalogIndex;
using catalogue::ContentItem;
using catalogue::TipoDeItem;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using library::ContentType;
using library::ContinueWatchingItem;
using namespace std::chrono_literals;
using IndexAccess = narvo::catalogue::test::CatalogIndexTestAccess;

// Converts the maps to the engine's value list first, because the rows are built through
// fromEncodable, and returns them behind a shared pointer to const, the form rebuildFrom takes for
// each kind.
catalogue::RowsPtr linhas(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// Builds one movie as the provider's map. An absent nota, adicionado or poster leaves its key out
// of the map altogether, so the catalogue sees a missing field and not an empty one.
EncodableMap filme(int id, std::string nome, std::string categoria, std::optional<double> nota = {},
                   std::optional<std::int64_t> adicionado = {}, bool poster = true) {
  EncodableMap m{{"stream_id", id}, {"name", std::move(nome)}, {"category_name", std::move(categoria)}};
  // Numbers travel as text here: 6.4 becomes "6.400000", so the catalogue has to parse the rating
  // before it can compare it.
  if (nota) m.emplace("rating", std::to_string(*nota));
  if (adicionado) m.emplace("added", std::to_string(*adicionado));
  if (poster) m.emplace("stream_icon", "http://127.0.0.1/p/" + std::to_string(id) + ".png");
  return m;
}

// Series differ from movies in their keys: series_id in place of stream_id and cover in place of
// stream_icon. There is no added date, so a series built here carries none.
EncodableMap serie(int id, std::string nome, std::string categoria, std::optional<double> nota = {}, bool poster = true) {
  EncodableMap m{{"series_id", id}, {"name", std::move(nome)}, {"category_name", std::move(categoria)}};
  if (nota) m.emplace("rating", std::to_string(*nota));
  if (poster) m.emplace("cover", "http://127.0.0.1/s/" + std::to_string(id) + ".png");
  return m;
}

EncodableMap canal(int id, std::string nome, std::string categoria = "Notícias") {
  return {{"stream_id", id}, {"name", std::move(nome)}, {"category_name", std::move(categoria)}};
}

// Turns items into "kind:id" texts such as "filme:2" and keeps their order, so one comparison
// checks the selection, the order and the kind. The kind is needed because movies, series and
// channels may share an id number.
std::vector<std::string> ids(const std::vector<ContentItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(std::string(catalogue::name(i.kind())) + ":" + std::string(i.id()));
  return out;
}

class InicioTest : public core::test::AsyncTest {
 protected:
  // Fills the index and waits for the rebuild to end, so a test can read it on the next line. A
  // second call replaces the earlier catalogue. Iterators and references taken from the index
  // before that call should not be used after it.
  void construir(const std::vector<EncodableMap>& filmes, const std::vector<EncodableMap>& series = {},
                 const std::vector<EncodableMap>& canais = {}) {
    wait(index.rebuildFrom(std::string("acc"), linhas(filmes), linhas(series), linhas(canais), {}, {}, {}));
  }
  CatalogIndex index{nullptr};
  // An empty hidden set, passed where a test wants no category left out.
  OcultosDoInicio nada;
};

// ---- top rated and recently added ------------------------------------------------------------

TEST_F(InicioTest, TopRatedAndRecentNeedAPosterAndMatchTheFullSortOfTheKind) {
  // The fixed seed gives the same 20,000 movies on each run, so a mismatch can be reproduced.
  // Adding or reordering calls to rnd in the loop changes all the data after that point.
  std::mt19937 rnd(11);
  std::vector<EncodableMap> filmes;
  for (int i = 0; i < 20000; ++i) {
    std::optional<double> nota;
    // One movie in four has no rating. The others take one of 100 values from 0.0 to 9.9, so many
    // movies share each value.
    if (i % 4) nota = static_cast<double>(rnd() % 100) / 10.0;  // ties on purpose
    std::optional<std::int64_t> adicionado;
    if (i % 5) adicionado = 1'600'000'000 + static_cast<std::int64_t>(rnd() % 5000);
    // The steps of 3, 4 and 5 have no common factor, so the mix holds movies with and without
    // poster, rating and date in all combinations. The id is i + 1, so movie i = 0 has id 1 and
    // lacks all three.
    filmes.push_back(filme(i + 1, "F" + std::to_string(i), "Cat " + std::to_string(i % 40), nota, adicionado, i % 3 != 0));
  }
  construir(filmes);
  // The naive form: filter, stable sort of the whole kind.
  std::vector<ContentItem> notas, recentes;
  // Reads the movies in the index's own order. That order decides ties below, so the expected
  // lists must start from it and not from the order of filmes.
  for (const auto& f : index.movies()) {
    if (catalogue::isTopRatedWithImage(f)) notas.push_back(f);
    if (catalogue::hasImage(f)) recentes.push_back(f);
  }
  // A stable sort keeps equal ratings in index order, and the index's selection must break ties
  // the same way. About 10,000 movies have both rating and poster, near 100 for each value, so the
  // first 45 places are decided largely by ties. The dereference relies on the filter above having
  // let through rated movies alone.
  std::stable_sort(notas.begin(), notas.end(), [](auto& a, auto& b) { return *a.rating() > *b.rating(); });
  std::stable_sort(recentes.begin(), recentes.end(), catalogue::compareByAddedDesc);
  // The limits grow from 6 to 45 on the same build. A list kept for a small limit and handed back
  // for a larger one would be too short and fail the comparison.
  for (std::size_t limite : {6, 12, 30, 45}) {
    SCOPED_TRACE(limite);
    EXPECT_EQ(ids(index.topRated(TipoDeItem::filme, limite)), ids({notas.begin(), notas.begin() + limite}));
    EXPECT_EQ(ids(index.recentlyAdded(TipoDeItem::filme, limite)), ids({recentes.begin(), recentes.begin() + limite}));
  }
  for (const auto& f : index.topRated(TipoDeItem::filme, 45)) {
    EXPECT_GE(*f.rating(), 6.5);
    EXPECT_TRUE(catalogue::hasImage(f));
  }
}

TEST_F(InicioTest, SelectionsAreKeptPerBuildAndLeaveOutExcludedCategories) {
  // Movie 4 has no poster and is missing from both lists in spite of its 8.0 and its late date.
  // Movie 5 is rated 6.4, under the 6.5 floor, so it is missing from the top-rated list but leads
  // the recent one with date 50.
  construir({filme(1, "A", "Ação", 9.0, 10), filme(2, "B", "Hentai", 9.5, 30), filme(3, "C", "Ação", 7.0, 20),
             filme(4, "D", "Drama", 8.0, 40, false), filme(5, "E", "Drama", 6.4, 50)});
  EXPECT_EQ(ids(index.topRated(TipoDeItem::filme)), (std::vector<std::string>{"filme:2", "filme:1", "filme:3"}));
  EXPECT_EQ(ids(index.recentlyAdded(TipoDeItem::filme)),
            (std::vector<std::string>{"filme:5", "filme:2", "filme:3", "filme:1"}));
  // Read after both full lists were asked for, so those selections are already counted and any
  // rise from here comes from the calls below.
  const std::size_t feitas = IndexAccess::selectionsMade(index);
  index.topRated(TipoDeItem::filme, 12);
  index.recentlyAdded(TipoDeItem::filme, 6);
  EXPECT_EQ(IndexAccess::selectionsMade(index), feitas) << "a smaller limit reads the kept list";

  // The excluded titles are part of what identifies a kept selection: the same kind with "Hentai"
  // left out is a new one and raises the count by exactly one. Returning the earlier list would
  // let movie 2 through.
  const CatalogIndex::CategoryTitles hentai{"Hentai"};
  EXPECT_EQ(ids(index.topRated(TipoDeItem::filme, 30, hentai)), (std::vector<std::string>{"filme:1", "filme:3"}));
  EXPECT_EQ(IndexAccess::selectionsMade(index), feitas + 1);

  construir({filme(7, "G", "Ação", 8.0, 1)});
  EXPECT_EQ(ids(index.topRated(TipoDeItem::filme)), std::vector<std::string>{"filme:7"}) << "a new build selects again";
}

// ---- carousel slides -------------------------------------------------------------------------

TEST_F(InicioTest, SlidesInterleaveTrendingSkipRepeatsAndPostersAndFallBack) {
  // Movie 4 has the best rating and the newest date but no poster, so its absence from the results
  // below shows the poster rule at work. Movie 5, at 5.0, can enter through its date but not
  // through its rating.
  construir({filme(1, "F1", "Ação", 9.0, 100), filme(2, "F2", "Ação", 8.0, 300), filme(3, "F3", "Ação", 7.0, 200),
             filme(4, "F4", "Ação", 9.9, 400, false), filme(5, "F5", "Ação", 5.0, 50)},
            {serie(10, "S10", "Drama", 9.0), serie(11, "S11", "Drama", 8.0), serie(12, "S12", "Drama", 7.0)});
  // The lambdas dereference the lookup directly, so the id must exist in the catalogue built
  // above. They return the item by value.
  const auto f = [&](const char* id) { return *index.itemById(TipoDeItem::filme, id); };
  const auto s = [&](const char* id) { return *index.itemById(TipoDeItem::serie, id); };

  // Trending lists: a repeat and a poster-less movie are skipped.
  TrendingRowData tf{{f("2"), f("2"), f("4"), f("1")}, false}, ts{{s("11"), s("10")}, false};
  // A skipped entry still uses up its turn. The rounds go movie 2 and series 11, then the repeated
  // 2 is dropped and series 10 enters, then 4 is dropped, then 1 enters. Filtering the lists
  // before interleaving would give 2, 11, 1, 10 instead.
  EXPECT_EQ(ids(featuredSlides(tf, ts, index, nada)),
            (std::vector<std::string>{"filme:2", "serie:11", "serie:10", "filme:1"}));

  // No trending: top-rated movies and series interleaved (4 of them, so no recent ones).
  EXPECT_EQ(ids(featuredSlides({}, {}, index, nada)),
            (std::vector<std::string>{"filme:1", "serie:10", "filme:2", "serie:11", "filme:3", "serie:12"}));

  // Fewer than 4: the newest movies, without repeating one already there, at most 7 in all.
  TrendingRowData umFilme{{f("3")}, false}, umaSerie{{s("12")}, false};
  // Two slides are under the minimum of 4, so movies are added by date: 2 (300), then 3 (200) is
  // passed over as already present, then 1 (100) and 5 (50). Movie 5 gets in despite its low
  // rating because this step goes by date.
  EXPECT_EQ(ids(featuredSlides(umFilme, umaSerie, index, nada)),
            (std::vector<std::string>{"filme:3", "serie:12", "filme:2", "filme:1", "filme:5"}));

  // Hidden categories never reach the carousel.
  OcultosDoInicio ocultos;
  // Without the series, the top-rated step yields three movies, again under 4. The newest-movie
  // step then goes through 2, 3 and 1, already there, and adds 5.
  ocultos.series = {"Drama"};
  EXPECT_EQ(ids(featuredSlides({}, {}, index, ocultos)),
            (std::vector<std::string>{"filme:1", "filme:2", "filme:3", "filme:5"}));
}

// Both kinds have 12 items rated from 9.0 down to 7.9. Movies open each pair, so cutting at the
// odd number 7 leaves four movies and three series.
TEST_F(InicioTest, AtMostSevenSlides) {
  std::vector<EncodableMap> filmes, series;
  for (int i = 0; i < 12; ++i) filmes.push_back(filme(i + 1, "F", "Ação", 9.0 - i * 0.1, i));
  for (int i = 0; i < 12; ++i) series.push_back(serie(i + 100, "S", "Drama", 9.0 - i * 0.1));
  construir(filmes, series);
  const auto slides = featuredSlides({}, {}, index, nada);
  EXPECT_EQ(ids(slides), (std::vector<std::string>{"filme:1", "serie:100", "filme:2", "serie:101", "filme:3",
                                                   "serie:102", "filme:4"}));
}

// ---- category rows ---------------------------------------------------------------------------

TEST_F(InicioTest, CategoryRowsLeaveOutAdultNamesAndInterleaveTheKinds) {
  // Three of these ten names are adult in different spellings: "Filmes +18", "XXX" and "adultos".
  // With 45 movies per category, more than a row shows, the 30-item cut can be checked too.
  const char* nomes[] = {"Ação", "Filmes +18", "Comédia", "XXX", "Drama", "adultos", "Terror", "Desenhos", "Suspense", "Guerra"};
  std::vector<EncodableMap> filmes, series;
  int id = 1;
  for (const char* n : nomes)
    for (int k = 0; k < 45; ++k, ++id) filmes.push_back(filme(id, "F", n, 7.0, id));
  series.push_back(serie(900, "S", "Novelas"));
  series.push_back(serie(901, "S", "ADULT Zone"));
  series.push_back(serie(902, "S", "Animes"));
  construir(filmes, series);
  std::vector<std::string> titulos;
  // The key is the kind, a colon and the category title. The adult-name test looks anywhere in the
  // text, so it can be run on the whole key below.
  for (const auto* s : categoryRows(index, nada)) titulos.push_back(s->key);
  // Category order is the index's (recommended); only the interleave and the adult names matter here.
  ASSERT_EQ(titulos.size(), 9u);
  // Seven movie categories and two series ones remain, which makes the nine rows. They alternate
  // until the series run out: series sit at 1 and 3, and movies fill the rest from 4 on.
  for (std::size_t i : {1u, 3u}) EXPECT_TRUE(titulos[i].starts_with("serie:")) << titulos[i];
  for (std::size_t i : {0u, 2u, 4u, 5u, 6u, 7u, 8u}) EXPECT_TRUE(titulos[i].starts_with("filme:")) << titulos[i];
  for (const auto& t : titulos) EXPECT_FALSE(catalogue::isAdultCategoryName(t)) << t;
  EXPECT_NE(std::find(titulos.begin(), titulos.end(), "filme:Desenhos"), titulos.end());
  for (const auto* s : categoryRows(index, nada)) {
    if (!s->key.starts_with("filme:")) continue;
    const auto itens = itensDaFileiraDeCategoria(*s);
    EXPECT_EQ(itens.size(), 30u) << "a category of 45 shows its first 30";
    EXPECT_EQ(itens.front().id(), s->items.front().id());
  }

  // Row 1 is the first series row, as checked above. Searching backwards from position 0 can match
  // at the start alone, so this is a prefix test.
  EXPECT_EQ(tituloDaFileiraDeCategoria(nullptr, *categoryRows(index, nada)[1]).rfind("Séries · ", 0), 0u);
}

TEST(AdultCategoryNameTest, AnyCaseAnywhere) {
  for (const char* n : {"Filmes +18", "XXX", "Adultos", "ADULT", "18+ Only", "Canal adulto"})
    EXPECT_TRUE(catalogue::isAdultCategoryName(n)) << n;
  // "Hentai" passes this test, which matters further down: the parental rule hides such a category
  // by its own pattern, independently of this one.
  for (const char* n : {"Desenhos", "Ação", "Hentai"}) EXPECT_FALSE(catalogue::isAdultCategoryName(n)) << n;
}

// ---- carousel height and timer ---------------------------------------------------------------

TEST(CarrosselTest, HeightFollowsThePageHeight) {
  // The three results fit 60% of the page height held between 400 and 620: 800 gives 480, while
  // 500 would give 300 and 1200 would give 720.
  EXPECT_DOUBLE_EQ(alturaDoCarrossel(500), 400);
  EXPECT_DOUBLE_EQ(alturaDoCarrossel(800), 480);
  EXPECT_DOUBLE_EQ(alturaDoCarrossel(1200), 620);
  // The card is one and a half times its width in height plus a fixed 54: for 164 that is 246 + 54
  // = 300.
  EXPECT_DOUBLE_EQ(alturaDoCartaoDoInicio(164), 164 * 1.5 + 54);
}

class CarrosselTimerTest : public core::test::AsyncTest {
 protected:
  core::FakeClock clock;
  int mudancas = 0;
  // Declared last because its initializer uses clock, and its callback counts into mudancas.
  // Members are initialized in declaration order, so both must exist before it.
  EstadoDoCarrossel estado{clock, [this] { ++mudancas; }};
};

TEST_F(CarrosselTimerTest, AdvancesEveryNineSecondsAndWrapsBothWays) {
  estado.definirQuantidade(3);
  estado.iniciar();
  clock.advance(8999ms);
  EXPECT_EQ(estado.atual(), 0u);
  clock.advance(1ms);
  EXPECT_EQ(estado.atual(), 1u);
  // Two periods of 9 s pass at once and both moves are made, from 1 to 2 and from 2 to 0.
  clock.advance(18s);
  EXPECT_EQ(estado.atual(), 0u) << "next on the third goes to the first";
  estado.anterior();
  EXPECT_EQ(estado.atual(), 2u) << "previous on the first goes to the third";
  // The four changes are the moves to 1, 2, 0 and 2. Setting the quantity and starting the timer
  // do not notify, or the count would be higher.
  EXPECT_EQ(mudancas, 4);
}

TEST_F(CarrosselTimerTest, AManualMoveRestartsTheNineSeconds) {
  estado.definirQuantidade(3);
  estado.iniciar();
  clock.advance(8s);
  // The press comes 8 s into the period. If the old period went on, the automatic move would come
  // 1 s later, well inside the 8999 ms that follow.
  estado.proximo();
  EXPECT_EQ(estado.atual(), 1u);
  clock.advance(8999ms);
  EXPECT_EQ(estado.atual(), 1u) << "the automatic move comes 9 s after the press";
  clock.advance(1ms);
  EXPECT_EQ(estado.atual(), 2u);
  estado.irPara(2);  // the current one: nothing
  EXPECT_EQ(mudancas, 2);
}

TEST_F(CarrosselTimerTest, HoverHiddenPageAndASingleSlideHoldIt) {
  estado.definirQuantidade(3);
  estado.iniciar();
  estado.definirPairado(true);
  clock.advance(60s);
  EXPECT_EQ(estado.atual(), 0u);
  estado.definirPairado(false);
  clock.advance(9s);
  EXPECT_EQ(estado.atual(), 1u) << "within 9 s of the pointer leaving";
  estado.definirVisivel(false);
  clock.advance(60s);
  EXPECT_EQ(estado.atual(), 1u);
  estado.definirVisivel(true);
  // The current slide is 1, which no longer exists once the quantity drops to one, so the position
  // must go back to 0. After that, both the timer and a manual next leave it there.
  estado.definirQuantidade(1);
  EXPECT_EQ(estado.atual(), 0u);
  clock.advance(60s);
  estado.proximo();
  EXPECT_EQ(estado.atual(), 0u);
}

// ---- filling the slides from the details ----------------------------------------------------

TEST_F(InicioTest, MovieAndSeriesInfoFillTheSlideAndTheMetaLine) {
  // The movie's 5.5 and the series' 7.0 are the ratings the slides start with. Info without a
  // usable rating must leave them in the line.
  construir({filme(1, "F", "Ação", 5.5, 1)}, {serie(10, "S", "Drama", 7.0)});
  // The season text is supplied by the caller of linhaDoSlide, so the test provides a fixed
  // Portuguese one.
  const auto temporadas = [](std::int64_t n) { return std::to_string(n) + " temporadas"; };
  const auto textos = [&](const FeaturedSlide& s) {
    std::vector<std::string> out;
    for (const auto& i : linhaDoSlide(s, temporadas)) out.push_back(i.texto);
    return out;
  };
  struct Caso {
    EncodableMap info;
    std::optional<std::string> plot;
    std::optional<int> year;
    std::vector<std::string> linha;
  };
  // In the first case the plot is trimmed, 5400 s becomes 1h 30min, 7.84 is shown as 7.8, and the
  // genre is split at comma and slash with the first two kept. In the second, a missing plot falls
  // back to description, and "120" is read as minutes, giving "2h" with no zero minutes. In the
  // third, "x" is no number, so 5.5 stays.
  const Caso casos[] = {
      {{{"release_date", "2019-05-01"}, {"plot", "  Um plano.  "}, {"duration_secs", 5400}, {"rating", "7.84"},
        {"genre", "Drama, Ação / Guerra"}},
       "Um plano.", 2019, {"7.8", "2019", "1h 30min", "Drama · Ação"}},
      {{{"releasedate", "201"}, {"description", "Descrição"}, {"episode_run_time", "120"}},
       "Descrição", std::nullopt, {"5.5", "2h"}},  // a 3-character date keeps the item's (none here)
      {{{"plot", ""}, {"description", "ignorada"}, {"duration", "00:45:00"}, {"rating", "x"}},
       std::nullopt, std::nullopt, {"5.5", "45min"}},  // an empty plot shows none
  };
  for (const auto& c : casos) {
    // A new slide for each case, since applyMovieInfo leaves fields alone when the info lacks them
    // and values from the case before would show through.
    FeaturedSlide slide(index.movies()[0]);
    applyMovieInfo(slide, c.info);
    EXPECT_EQ(slide.plot, c.plot);
    EXPECT_EQ(slide.year, c.year);
    EXPECT_EQ(textos(slide), c.linha);
  }
  FeaturedSlide comFundo(index.movies()[0]);
  // The backdrop may come as a list: the first address is taken and its surrounding spaces are
  // removed.
  applyMovieInfo(comFundo, {{"backdrop_path", EncodableList{" http://h/b.jpg ", "http://h/c.jpg"}}});
  EXPECT_EQ(comFundo.backdrop, "http://h/b.jpg");
  EXPECT_TRUE(comFundo.hasOwnBackdrop());

  FeaturedSlide s(index.series()[0]);
  // The season count comes from the number of keys in the map, here 3, even though the episode
  // lists are empty.
  const EncodableValue episodios = EncodableMap{{"1", EncodableList{}}, {"2", EncodableList{}}, {"3", EncodableList{}}};
  // With both date keys present, releaseDate wins over release_date, so the year is 2008 and not
  // 1999. The genre list mixes a map with a name and plain strings. Both forms are read, and the
  // third genre is dropped.
  applySeriesInfo(s, {{"releaseDate", "2008-01-20"}, {"release_date", "1999"}, {"description", "não lida"},
                      {"genre", EncodableList{EncodableMap{{"name", "Crime"}}, "Drama", "Suspense"}}},
                  &episodios);
  EXPECT_EQ(s.year, 2008);
  EXPECT_FALSE(s.plot) << "series read their plot only from plot";
  EXPECT_EQ(s.seasonCount, 3);
  EXPECT_EQ(textos(s), (std::vector<std::string>{"7.0", "2008", "3 temporadas", "Crime · Drama"}));
  FeaturedSlide semMapa(index.series()[0]);
  // Episodes sent as a list have no season keys, so the count stays unset instead of becoming
  // zero.
  const EncodableValue lista = EncodableList{};
  applySeriesInfo(semMapa, {}, &lista);
  EXPECT_FALSE(semMapa.seasonCount);
}

// ---- continue watching and recent channels ---------------------------------------------------

ContinueWatchingItem entrada(ContentType tipo, std::string id, std::int64_t posicao, std::int64_t duracao) {
  ContinueWatchingItem e;
  e.id = std::move(id);
  e.contentType = tipo;
  // Copies from e.id because id was moved from just above. The id and type are kept both in the
  // entry and in its progress, and the two must agree.
  e.progress.contentId = e.id;
  e.progress.contentType = tipo;
  e.progress.positionSeconds = posicao;
  e.progress.durationSeconds = duracao;
  return e;
}

TEST(LegendaDeContinuarTest, TimeLeftAndSeasonEpisode) {
  struct Caso {
    ContinueWatchingItem e;
    std::string legenda;
  };
  auto episodio = [](std::int64_t pos, std::int64_t dur, std::optional<std::int64_t> t, std::optional<std::int64_t> ep) {
    auto e = entrada(ContentType::episode, "77", pos, dur);
    e.seasonNumber = t;
    e.episodeNumber = ep;
    return e;
  };
  // Minutes are whole and rounded down: 1830 s left shows 30. In the "Restam" form the result is
  // raised to at least 1, so 59 s shows 1 min, while the season and episode form may show 0. An
  // episode without its season number falls back to the "Restam" form.
  const Caso casos[] = {
      {entrada(ContentType::movie, "1", 95 * 60, 100 * 60), "Restam 5 min"},
      {entrada(ContentType::movie, "1", 100 * 60 - 59, 100 * 60), "Restam 1 min"},
      {entrada(ContentType::movie, "1", 200, 100), "Restam 1 min"},  // past the end: 0 left, at least 1
      {episodio(600, 600 + 30 * 60 + 30, 2, 5), "T2 · E5  ·  30 min"},
      {episodio(600, 0, 2, 5), "T2 · E5  ·  0 min"},
      {episodio(0, 45 * 60, std::nullopt, 5), "Restam 45 min"},
  };
  for (const auto& c : casos) EXPECT_EQ(legendaDeContinuar(nullptr, c.e), c.legenda);
  // A duration of 0 gives no fraction at all, which avoids dividing by zero. A known one gives
  // position over duration, 30 / 120 = 0.25.
  EXPECT_FALSE(progressoDaEntrada(episodio(600, 0, 2, 5)));
  EXPECT_DOUBLE_EQ(*progressoDaEntrada(entrada(ContentType::movie, "1", 30, 120)), 0.25);
}

TEST_F(InicioTest, ContinueEntriesResolveToTheCatalogue) {
  // Series 11 and 12 share a title on purpose, so that a lookup by title has two candidates.
  construir({filme(1, "Filme Um", "Ação"), filme(2, "Filme Dois", "Ação")},
            {serie(10, "Série Dez", "Drama"), serie(11, "Série Onze", "Drama"), serie(12, "Série Onze", "Drama")},
            {canal(50, "Canal")});
  // An episode has no catalogue item of its own here, so its entry resolves to the series: first
  // by seriesId, as with "10" in this one.
  auto porId = entrada(ContentType::episode, "e1", 10, 100);
  porId.seriesId = "10";
  auto porTitulo = entrada(ContentType::episode, "e2", 10, 100);
  // An id the catalogue does not know makes the lookup go on to the title, which finds series 11
  // before 12.
  porTitulo.seriesId = "999";
  porTitulo.seriesTitle = "Série Onze";
  auto semSerie = entrada(ContentType::episode, "e3", 10, 100);
  semSerie.seriesTitle = "Outra";
  const std::vector<ContinueWatchingItem> lista = {
      entrada(ContentType::channel, "50", 0, 0), entrada(ContentType::movie, "2", 10, 100), porId, porTitulo,
      semSerie, entrada(ContentType::movie, "404", 10, 100)};
  const auto entradas = continueWatchingEntries(lista, index, nada);
  std::vector<ContentItem> itens;
  for (const auto& e : entradas) itens.push_back(e.item);
  EXPECT_EQ(ids(itens), (std::vector<std::string>{"filme:2", "serie:10", "serie:11"}))
      << "channels, unknown series and removed movies are skipped; a title finds the first series";
  // The item shown is the series, but origem keeps the stored entry, so the episode to resume,
  // "e2", is still known.
  EXPECT_EQ(entradas[2].origem.id, "e2");

  OcultosDoInicio ocultos;
  // Hiding "Drama" removes both episode entries through the category of their series, which leaves
  // movie 2 alone.
  ocultos.series = {"Drama"};
  EXPECT_EQ(continueWatchingEntries(lista, index, ocultos).size(), 1u);
}

TEST_F(InicioTest, RecentChannelsThenFavouritesOnce) {
  construir({}, {}, {canal(1, "Um"), canal(2, "Dois"), canal(3, "Três"), canal(4, "Quatro", "Adultos")});
  // The keys are given as 4, 3, 1, so a result in catalogue order cannot come from the order of
  // this list.
  const catalogue::KeySet favoritos(std::vector<std::string>{"4", "3", "1"});
  EXPECT_EQ(ids(recentChannelEntries({}, index, favoritos, nada)),
            (std::vector<std::string>{"canal:1", "canal:3", "canal:4"}))
      << "favourites in catalogue order";
  const std::vector<ContinueWatchingItem> recentes = {entrada(ContentType::channel, "3", 0, 0),
                                                      entrada(ContentType::channel, "99", 0, 0),
                                                      entrada(ContentType::channel, "2", 0, 0)};
  // Recent channels keep the order of the history, with the unknown 99 dropped. Favourites follow
  // without those already listed: 3 is not repeated, so 1 and 4 are added.
  EXPECT_EQ(ids(recentChannelEntries(recentes, index, favoritos, nada)),
            (std::vector<std::string>{"canal:3", "canal:2", "canal:1", "canal:4"}));
  OcultosDoInicio ocultos;
  // Channel 4 got in as a favourite, and hiding its category removes it: being a favourite does
  // not override the hidden rule.
  ocultos.canais = {"Adultos"};
  EXPECT_EQ(ids(recentChannelEntries(recentes, index, favoritos, ocultos)),
            (std::vector<std::string>{"canal:3", "canal:2", "canal:1"}));
}

// ---- the hidden rule of the real parental provider -------------------------------------------

class OcultosDoInicioTest : public settings::test::ParentalTest {};

TEST_F(OcultosDoInicioTest, EveryRowFollowsTheCataloguePagesRule) {
  auto p = start();
  CatalogIndex index(nullptr);
  // "Hentai Club" and "Sexy TV" have to be caught by the parental pattern. The hidden movies also
  // have the best ratings and latest dates, so they would come first in the lists if the rule were
  // not applied.
  wait(index.rebuildFrom(std::string("acc"),
                         linhas({filme(1, "Ok", "Ação", 9.0, 5), filme(2, "Hot", "Hentai Club", 9.9, 9),
                                 filme(3, "X", "Adultos", 9.5, 7)}),
                         linhas({serie(10, "S", "Drama", 8.0)}), linhas({canal(50, "C", "Sexy TV")}), {}, {}, {}));
  TesteAdultoMemorizado teste;
  teste.definirEstado(estadoParentalDe(p.get()));
  EXPECT_EQ(ocultosDoInicio(index, teste), OcultosDoInicio{}) << "no PIN: nothing hidden";
  // Movie 2 leads the carousel with its 9.9 while nothing is hidden, which gives the later check
  // something to remove.
  EXPECT_EQ(ids(featuredSlides({}, {}, index, ocultosDoInicio(index, teste))).front(), "filme:2");

  // The PIN must exist before the expectations below can hold, so a failure here stops the test.
  ASSERT_TRUE(wait(p->createPin("0427")));
  wait(p->setEnabled(true));
  wait(p->setBlockAdult(true));
  // The state is handed over again after the settings change. The earlier call was made with the
  // state from before the PIN.
  teste.definirEstado(estadoParentalDe(p.get()));
  const OcultosDoInicio ocultos = ocultosDoInicio(index, teste);
  // The titles are kept apart by kind, so a blocked channel category appears in canais and not in
  // filmes.
  EXPECT_EQ(ocultos.filmes, (CatalogIndex::CategoryTitles{"Adultos", "Hentai Club"}));
  EXPECT_EQ(ocultos.canais, CatalogIndex::CategoryTitles{"Sexy TV"});
  // Two slides are under the minimum of 4, so the newest movies are tried as well. The hidden set
  // must apply to that step too, or movies 2 and 3 would come back through it.
  EXPECT_EQ(ids(featuredSlides({}, {}, index, ocultos)), (std::vector<std::string>{"filme:1", "serie:10"}));
  EXPECT_EQ(ids(index.topRated(TipoDeItem::filme, 30, ocultos.filmes)), std::vector<std::string>{"filme:1"});
  EXPECT_EQ(ids(index.recentlyAdded(TipoDeItem::filme, 30, ocultos.filmes)), std::vector<std::string>{"filme:1"});
  std::vector<std::string> chaves;
  for (const auto* s : categoryRows(index, ocultos)) chaves.push_back(s->key);
  EXPECT_EQ(chaves, (std::vector<std::string>{"filme:Ação", "serie:Drama"}))
      << "a name the parental pattern blocks is hidden even where the adult-name test passes it";
}

}  // namespace
}  // namespace narvo::browse
