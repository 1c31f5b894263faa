// The details pages' value rules: fall-backs, trailer links, durations, name lists, the similar
// window, and the series rules (seasons, continue target, queue, download item, estimate).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/browse/detalhes_do_conteudo.hpp"
#include "app/browse/regras_da_serie.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"

namespace {

using narvo::catalogue::ContentItem;
using narvo::catalogue::TipoDeItem;
using narvo::engine::EncodableList;
using narvo::engine::EncodableMap;
using narvo::engine::EncodableValue;
namespace browse = narvo::browse;
namespace library = narvo::library;

// Feeds small hand-built rows and info maps to the details pages' value rules and compares the
// results. `itensDe` and `filme` turn rows into catalogue items for the movie rules, while
// `episodio` and `tresTemporadas` build the info map that the season, continue and queue rules
// read. Progress records, stream addresses, captions and hidden titles come in as lambdas, so no
// server or player is needed. The queue test alone touches the disk, since a downloaded file has
// to exist to be chosen.
std::vector<ContentItem> itensDe(TipoDeItem tipo, const EncodableList& linhas) {
  // Every item is built from this one shared table plus its own index, so the rows are decoded
  // once for the whole list.
  auto rows = std::make_shared<const narvo::core::CatalogueRows>(narvo::core::CatalogueRows::fromEncodable(linhas));
  std::vector<ContentItem> out;
  for (std::size_t i = 0; i < rows->size(); ++i) out.emplace_back(tipo, rows, i);
  return out;
}

ContentItem filme(EncodableMap linha) {
  // `emplace` leaves an existing key alone, so a test could pass its own id or name and keep it.
  linha.emplace("stream_id", 7);
  linha.emplace("name", "Filme");
  return itensDe(TipoDeItem::filme, {linha}).front();
}

TEST(DetalhesDoConteudo, FirstNonEmptyTextTakesAListHeadOrATextOnly) {
  const EncodableValue lista = EncodableList{"  http://x/a.jpg ", "http://x/b.jpg"};
  const EncodableValue listaVazia = EncodableList{};
  const EncodableValue cabecaVazia = EncodableList{"  ", "http://x/b.jpg"};
  const EncodableValue texto = " http://x/c.jpg ";
  const EncodableValue numero = 5;
  // Surrounding blanks are trimmed before the emptiness check, which is why a head of two spaces
  // counts as empty.
  EXPECT_EQ(browse::firstNonEmptyText(&lista), "http://x/a.jpg");
  EXPECT_EQ(browse::firstNonEmptyText(&texto), "http://x/c.jpg");
  EXPECT_EQ(browse::firstNonEmptyText(&listaVazia), std::nullopt);
  EXPECT_EQ(browse::firstNonEmptyText(&cabecaVazia), std::nullopt) << "only the first element counts";
  // A number is not turned into text here, unlike in `trailerUrl`, which accepts one as an id.
  EXPECT_EQ(browse::firstNonEmptyText(&numero), std::nullopt);
  EXPECT_EQ(browse::firstNonEmptyText(nullptr), std::nullopt);
}

TEST(DetalhesDoConteudo, ParseNameListReadsListsMapsAndSeparatedTexts) {
  const EncodableValue mapas = EncodableList{EncodableMap{{"name", " Drama "}}, EncodableMap{{"id", 3}}, " Ação ", ""};
  const EncodableValue texto = "Drama, Ação / Comédia|  | Terror";
  // A map counts through its "name"; the one with only an id and the empty text are dropped rather
  // than kept as blanks.
  EXPECT_EQ(browse::parseNameList(&mapas), (std::vector<std::string>{"Drama", "Ação"}));
  // Comma, slash and bar all separate, and the blank piece between the bar and "Terror"
  // disappears.
  EXPECT_EQ(browse::parseNameList(&texto), (std::vector<std::string>{"Drama", "Ação", "Comédia", "Terror"}));
  EXPECT_TRUE(browse::parseNameList(nullptr).empty());

  // The same shapes must survive being stored in catalogue rows, where a genre can be a mixed list
  // or a single text.
  auto rows = narvo::core::CatalogueRows::fromEncodable(
      {EncodableMap{{"genre", EncodableList{"Drama", EncodableMap{{"name", "Crime"}}}}}, EncodableMap{{"genre", "A/B"}}});
  EXPECT_EQ(browse::parseNameList(rows[0].get("genre")), (std::vector<std::string>{"Drama", "Crime"}));
  EXPECT_EQ(browse::parseNameList(rows[1].get("genre")), (std::vector<std::string>{"A", "B"}));
}

TEST(DetalhesDoConteudo, DurationForms) {
  struct Caso {
    EncodableMap info;
    EncodableMap linha;
    std::optional<long> segundos;
  };
  // A positive "duration_secs" wins, so 5400 hides the 10 minutes. A zero there passes on to
  // "episode_run_time", which is in minutes: 90 x 60 = 5400. "duration" needs three parts, and an
  // unreadable part counts as 0, so "1:xx:05" gives 3600 + 0 + 5 = 3605.
  const std::vector<Caso> casos = {
      {{{"duration_secs", 5400}, {"episode_run_time", 10}}, {}, 5400},
      {{{"duration_secs", "0"}, {"episode_run_time", 90}}, {}, 5400},
      {{}, {{"episode_run_time", "45"}}, 2700},
      {{{"episode_run_time", nullptr}}, {{"episode_run_time", 30}}, 1800},  // null counts as absent
      {{{"episode_run_time", 0}}, {{"episode_run_time", 30}}, std::nullopt},  // present: the row is not read
      {{{"duration", "01:30:00"}}, {}, 5400},
      {{{"duration", "1:xx:05"}}, {}, 3605},
      {{{"duration", "1:30"}}, {}, std::nullopt},
      {{{"duration", "0:00:00"}}, {}, std::nullopt},
      {{{"duration_secs", 0}, {"duration", ""}}, {}, std::nullopt},  // the playlist answer
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    auto rows = narvo::core::CatalogueRows::fromEncodable({casos[i].linha});
    const auto row = rows[0];
    auto d = browse::parseDurationSeconds(&casos[i].info, &row);
    // The duration is unwrapped to a plain count so that absent and present results compare with
    // the table directly; the index tells which row failed.
    EXPECT_EQ(d ? std::optional<long>(d->count()) : std::nullopt, casos[i].segundos) << "case " << i;
  }
  EXPECT_EQ(browse::parseDurationSeconds(nullptr, nullptr), std::nullopt);
}

TEST(DetalhesDoConteudo, TrailerLinksAndIds) {
  struct Caso {
    EncodableValue valor;
    std::optional<std::string> url;
  };
  // A bare id is trimmed and needs 6 to 32 characters without blanks: 5 and 33 are refused, 6 and
  // 32 accepted. A full link is returned unchanged, but only if its whole host is a YouTube one,
  // compared without regard to case. A host that merely starts with the name, or a link with user
  // and password, gives nothing.
  const std::vector<Caso> casos = {
      {"abc123XYZ", "https://www.youtube.com/watch?v=abc123XYZ"},
      {" a-b_c1 ", "https://www.youtube.com/watch?v=a-b_c1"},
      {"abcde", std::nullopt},
      {std::string(33, 'a'), std::nullopt},
      {std::string(32, 'a'), "https://www.youtube.com/watch?v=" + std::string(32, 'a')},
      {"abc def12", std::nullopt},
      {"https://www.youtube.com/watch?v=xyz", "https://www.youtube.com/watch?v=xyz"},
      {"https://YouTu.be/xyz", "https://YouTu.be/xyz"},
      {"http://m.youtube.com/watch?v=1", "http://m.youtube.com/watch?v=1"},
      {"https://youtube.com:443/watch?v=1", "https://youtube.com:443/watch?v=1"},
      {"http://example.com/watch?v=xyz", std::nullopt},
      {"https://youtube.com.evil.net/x", std::nullopt},
      {"https://user:pw@youtube.com/x", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"", std::nullopt},
      {12345678, "https://www.youtube.com/watch?v=12345678"},
  };
  for (const auto& c : casos) EXPECT_EQ(browse::trailerUrl(&c.valor), c.url) << narvo::engine::toDebugString(c.valor);
  EXPECT_EQ(browse::trailerUrl(nullptr), std::nullopt);
}

TEST(DetalhesDoConteudo, MovieValuesFallBackOnlyWhenAbsent) {
  // The row has its own value for poster, rating, year, genre, plot and backdrop, so each check
  // below shows whether the info map or the row won.
  const ContentItem item = filme({{"stream_icon", "http://img/p.jpg"}, {"rating", "7.2"}, {"year", 2001},
                                  {"genre", "Drama"}, {"plot", "Da linha"}, {"backdrop_path", EncodableList{"http://img/b.jpg"}}});
  const EncodableMap info = {{"release_date", "2019-05-01"},
                             {"rating", "0"},
                             {"plot", ""},
                             {"description", "Não deve aparecer"},
                             {"movie_image", ""},
                             {"cover_big", "http://img/grande.jpg"},
                             {"genre", EncodableList{EncodableMap{{"name", "Ação"}}}},
                             {"cast", nullptr},
                             {"actors", "  Ana, Beto "},
                             {"director", " Carla "}};
  // A missing or null key passes on to the next name, as "cast" does to "actors", while an empty
  // plot or a zero rating is present and ends its chain. The empty "movie_image" skips "cover_big"
  // but still lets the row's poster through.
  auto v = browse::valoresDoFilme(item, &info);
  EXPECT_EQ(v.year, "2019");
  EXPECT_EQ(v.rating, 0.0) << "a rating of 0 is kept and so hides the row's rating";
  EXPECT_EQ(v.plot, std::nullopt) << "an empty plot stops the chain";
  EXPECT_EQ(v.poster, "http://img/p.jpg") << "an empty movie_image is not passed over to cover_big";
  EXPECT_EQ(v.backdrop, "http://img/b.jpg");
  EXPECT_EQ(v.genres, std::vector<std::string>{"Ação"});
  EXPECT_EQ(v.cast, "Ana, Beto");
  EXPECT_EQ(v.director, "Carla");

  // The null "release_date" counts as absent, so "releasedate" supplies the year.
  const EncodableMap outro = {{"releasedate", "2018-01-01"}, {"rating", "n/a"}, {"release_date", nullptr}};
  v = browse::valoresDoFilme(item, &outro);
  EXPECT_EQ(v.year, "2018");
  EXPECT_NEAR(*v.rating, 7.2, 1e-9) << "a rating that does not parse falls back to the row";
  EXPECT_EQ(v.plot, "Da linha");
  EXPECT_EQ(v.genres, std::vector<std::string>{"Drama"});

  // A date too short to hold a four-digit year gives none, and the row's 2001 is used.
  const EncodableMap curto = {{"release_date", "99"}};
  EXPECT_EQ(browse::valoresDoFilme(item, &curto).year, "2001");

  // A playlist source's answer: empty plot, rating 0, duration 0.
  const ContentItem m3u = filme({{"stream_icon", "http://img/m.jpg"}, {"year", 2015}});
  // Zero seconds means no duration, yet the zero rating is kept as a value; the two zeros are
  // treated differently.
  const EncodableMap playlist = {{"plot", ""}, {"rating", 0}, {"duration_secs", 0}, {"movie_image", ""}};
  v = browse::valoresDoFilme(m3u, &playlist);
  EXPECT_EQ(v.plot, std::nullopt);
  EXPECT_EQ(v.rating, 0.0);
  EXPECT_EQ(v.duration, std::nullopt);
  EXPECT_EQ(v.year, "2015");
  EXPECT_EQ(v.poster, "http://img/m.jpg");
}

TEST(DetalhesDoConteudo, SimilarWindowKeepsCatalogueOrderOrWrapsFromTheNextId) {
  // Ids run upward from 100 in catalogue order and every title has a poster, so an expected id is
  // simply 100 plus the index.
  auto linhas = [](int n, const std::string& categoria) {
    EncodableList out;
    for (int i = 0; i < n; ++i) {
      out.push_back(EncodableMap{{"stream_id", std::to_string(100 + i)},
                                 {"name", "T" + std::to_string(i)},
                                 {"category_name", categoria},
                                 {"stream_icon", "http://img/" + std::to_string(i) + ".jpg"}});
    }
    return out;
  };
  // 25 titles of the category including the item, so 24 others: all, in order.
  auto lista = itensDe(TipoDeItem::filme, linhas(25, "Ação"));
  auto r = browse::similarTitles(lista, lista[3]);
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(r.front().id(), "100");
  // The item itself, 103, is left out, so position 3 already holds 104.
  EXPECT_EQ(r[3].id(), "104");

  // 30 others: the window starts after the item's id and wraps past the end.
  lista = itensDe(TipoDeItem::filme, linhas(31, "Ação"));
  // Ten titles follow the item, 121 to 130, and the remaining 14 places go to 100 through 113,
  // which fills the window of 24.
  r = browse::similarTitles(lista, lista[20]);  // id 120
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(r.front().id(), "121");
  EXPECT_EQ(r[9].id(), "130");
  EXPECT_EQ(r[10].id(), "100") << "wraps";
  EXPECT_EQ(r.back().id(), "113");

  // Every id before the item's: from the first title.
  r = browse::similarTitles(lista, lista[30]);
  // The item is 130, the highest id, so there is no later title to start from and the window falls
  // back to the front.
  EXPECT_EQ(r.front().id(), "100");

  // Text order, not numbers: "99" sorts after "130".
  EncodableList mistas = linhas(30, "Ação");
  mistas.push_back(EncodableMap{{"stream_id", "99"}, {"name", "X"}, {"category_name", "Ação"}});
  lista = itensDe(TipoDeItem::filme, mistas);
  r = browse::similarTitles(lista, lista.back());
  EXPECT_EQ(r.front().id(), "100") << "no id sorts after \"99\"";

  // Other categories, posterless titles and hidden ones are left out.
  EncodableList varias = linhas(5, "Ação");
  for (int i = 0; i < 3; ++i)
    varias.push_back(EncodableMap{{"stream_id", "9" + std::to_string(i)}, {"name", "Terror"},
                                  {"category_name", "Terror"}, {"stream_icon", "http://img/t.jpg"}});
  varias.push_back(EncodableMap{{"stream_id", "500"}, {"name", "Sem capa"}, {"category_name", "Ação"}});
  lista = itensDe(TipoDeItem::filme, varias);
  // The item is 100. Of the rest, 102 is hidden by the callback, 90 to 92 belong to another
  // category and 500 has no poster, which leaves three.
  r = browse::similarTitles(lista, lista[0], [](const ContentItem& c) { return c.id() == "102"; });
  std::vector<std::string> ids;
  for (const auto& c : r) ids.emplace_back(c.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"101", "103", "104"}));
}

TEST(DetalhesDoConteudo, SimilarWindowSkipsPosterlessTitlesWhenPlacingItsStart) {
  // The first id after the item's has no poster; the window starts at the next one with one,
  // even though a title with a poster but a smaller id comes between.
  EncodableList linhas;
  auto titulo = [](const std::string& id, bool capa) {
    EncodableMap m{{"stream_id", id}, {"name", "T" + id}, {"category_name", "A"}};
    if (capa) m["stream_icon"] = "http://img/" + id + ".jpg";
    return EncodableValue(m);
  };
  linhas.push_back(titulo("500", true));  // the item
  // With 200 and 700 these make 28 usable titles, more than the 24 that fit. With 24 or fewer the
  // list would keep catalogue order from 100 and the starting point would not show.
  for (int i = 0; i < 26; ++i) linhas.push_back(titulo(std::to_string(100 + i), true));
  linhas.push_back(titulo("600", false));
  linhas.push_back(titulo("200", true));
  linhas.push_back(titulo("700", true));
  auto lista = itensDe(TipoDeItem::filme, linhas);
  auto r = browse::similarTitles(lista, lista[0]);
  ASSERT_EQ(r.size(), 24u);
  // 700 is the last row, so the window takes it and wraps at once to 100.
  EXPECT_EQ(r[0].id(), "700");
  EXPECT_EQ(r[1].id(), "100");
}

// ---- series -------------------------------------------------------------------------------------

EncodableMap episodio(const std::string& id, int temporada, int numero, EncodableMap info = {}) {
  // "info" is present even when empty, so episodes without details exercise missing keys inside
  // the map rather than a missing map.
  return EncodableMap{{"id", id},
                      {"season", temporada},
                      {"episode_num", numero},
                      {"title", "Ep " + id},
                      {"container_extension", "mkv"},
                      {"info", info}};
}

// Three seasons of 6, 6 and 4 episodes, ids "s<season>e<n>", season 2 listed out of order.
EncodableMap tresTemporadas() {
  EncodableMap episodios;
  auto temporada = [](int s, int n, bool invertida) {
    EncodableList l;
    for (int i = 1; i <= n; ++i) l.push_back(episodio("s" + std::to_string(s) + "e" + std::to_string(i), s, i));
    // Reversing one season makes the sorting visible: without it, season 2 would start with its
    // sixth episode.
    if (invertida) std::reverse(l.begin(), l.end());
    return l;
  };
  // The keys are text, as `seasonNumbers` expects, while each episode carries its season as a
  // number.
  episodios["1"] = temporada(1, 6, false);
  episodios["2"] = temporada(2, 6, true);
  episodios["3"] = temporada(3, 4, false);
  return EncodableMap{{"info", EncodableMap{{"name", "Série"}}}, {"episodes", episodios}};
}

TEST(RegrasDaSerie, SeasonsAreNumericKeysInOrder) {
  const EncodableMap info = {{"episodes", EncodableMap{{"10", EncodableList{}}, {"2", EncodableList{}},
                                                       {"1", EncodableList{}}, {"extra", EncodableList{}}}}};
  // Keys are sorted as numbers, since text order would put "10" before "2". A key that is not a
  // number is skipped, and a season with an empty list still counts.
  EXPECT_EQ(browse::seasonNumbers(&info), (std::vector<int>{1, 2, 10}));
  const EncodableMap semMapa = {{"episodes", EncodableList{}}};
  EXPECT_TRUE(browse::seasonNumbers(&semMapa).empty());
  const auto serie = tresTemporadas();
  auto t2 = browse::episodesOfSeason(&serie, 2);
  ASSERT_EQ(t2.size(), 6u);
  EXPECT_EQ(*browse::episodeId(t2.front()), "s2e1") << "sorted by episode number";
  // A season that is not in the map gives an empty list, not an error.
  EXPECT_TRUE(browse::episodesOfSeason(&serie, 4).empty());
}

TEST(RegrasDaSerie, EpisodeFields) {
  auto legenda = [](int n) { return "Episódio " + std::to_string(n); };
  // The blank title and the empty image each trigger a fall-back: the caption with number 3, read
  // from text, and the image handed in by the caller.
  EncodableMap e = {{"id", 77}, {"episode_num", "3"}, {"title", "  "},
                    {"info", EncodableMap{{"movie_image", ""}, {"duration", "45:30"}}}};
  EXPECT_EQ(browse::episodeTitle(e, legenda), "Episódio 3");
  EXPECT_EQ(browse::episodeImage(e, std::string("http://p")), "http://p");
  // Episodes accept two parts as minutes and seconds, 45 x 60 + 30 = 2730, a form the movie rule
  // refuses.
  EXPECT_EQ(browse::episodeDurationSeconds(e), 2730);
  EXPECT_EQ(*browse::episodeId(e), "77");
  e["info"] = EncodableMap{{"duration", "1:02:03"}};
  EXPECT_EQ(browse::episodeDurationSeconds(e), 3723);
  // One part, four parts, an unreadable part and a zero total all give no duration. The movie rule
  // instead counts an unreadable part as 0.
  for (const char* sem : {"45", "1:2:3:4", "1:x", "0:00"}) {
    e["info"] = EncodableMap{{"duration", sem}};
    EXPECT_EQ(browse::episodeDurationSeconds(e), std::nullopt) << sem;
  }
  // Seconds win over the clock text, so the result is 100 and not 3600.
  e["info"] = EncodableMap{{"duration_secs", 100}, {"duration", "1:00:00"}};
  EXPECT_EQ(browse::episodeDurationSeconds(e), 100);
}

library::ContentProgressModel registro(std::string id, std::int64_t pos, std::int64_t dur, int minutos) {
  library::ContentProgressModel r;
  r.contentId = std::move(id);
  r.contentType = library::ContentType::episode;
  r.positionSeconds = pos;
  r.durationSeconds = dur;
  // The minutes are an offset from a fixed start, so the records' relative age does not depend on
  // the clock.
  r.lastUpdated = library::ProgressTime{} + std::chrono::minutes(minutos);
  return r;
}

TEST(RegrasDaSerie, ContinueTargetCases) {
  const auto serie = tresTemporadas();
  using Registros = std::map<std::string, library::ContentProgressModel>;
  // Each call starts from only the records passed in, so no case sees the progress of an earlier
  // one.
  auto alvo = [&](Registros rs) {
    return browse::continueTarget(&serie, [rs](const std::string& id) -> std::optional<library::ContentProgressModel> {
      auto it = rs.find(id);
      if (it == rs.end()) return std::nullopt;
      return it->second;
    });
  };
  // Nothing watched: the first episode from 0.
  auto t = alvo({});
  ASSERT_TRUE(t);
  EXPECT_EQ(*browse::episodeId(t->episode), "s1e1");
  EXPECT_FALSE(t->resume);

  // Episodes 1 and 2 watched: episode 3 from the start.
  t = alvo({{"s1e1", registro("s1e1", 2400, 2400, 1)}, {"s1e2", registro("s1e2", 2390, 2400, 2)}});
  // 2390 of 2400 seconds already counts as watched. Episode 2 has the newest record, so the target
  // is the one after it.
  EXPECT_EQ(*browse::episodeId(t->episode), "s1e3");
  EXPECT_EQ(t->positionSeconds, 0);

  // Two unfinished: the newer wins and resumes; a record below the meaningful mark is ignored.
  t = alvo({{"s1e4", registro("s1e4", 600, 2400, 5)}, {"s2e2", registro("s2e2", 300, 2400, 9)},
            {"s3e1", registro("s3e1", 3, 2400, 20)}});
  // Minute 9 beats minute 5. The record of s3e1 is the newest at minute 20, but 3 seconds are too
  // few to count.
  EXPECT_EQ(*browse::episodeId(t->episode), "s2e2");
  EXPECT_EQ(t->positionSeconds, 300);
  EXPECT_TRUE(t->resume);

  // Equal times: the earlier episode stays.
  t = alvo({{"s2e3", registro("s2e3", 600, 2400, 5)}, {"s1e5", registro("s1e5", 700, 2400, 5)}});
  EXPECT_EQ(*browse::episodeId(t->episode), "s1e5");

  // The final episode watched: back to the first.
  t = alvo({{"s3e4", registro("s3e4", 2400, 2400, 1)}});
  // Nothing follows the last episode of the last season, so the choice starts over instead of
  // coming back empty.
  EXPECT_EQ(*browse::episodeId(t->episode), "s1e1");

  // The last season's opener after season 2's finale; the initial season follows it.
  t = alvo({{"s2e6", registro("s2e6", 2400, 2400, 1)}});
  EXPECT_EQ(*browse::episodeId(t->episode), "s3e1");
  EXPECT_EQ(browse::initialSeason(browse::seasonNumbers(&serie), t), 3);
  // Without seasons there is nothing to select, even when a target is given.
  EXPECT_EQ(browse::initialSeason({}, t), std::nullopt);

  const EncodableMap vazia = {{"episodes", EncodableMap{}}};
  // The lookup is an empty function that would throw if called, so a series without episodes must
  // return before asking for progress.
  EXPECT_FALSE(browse::continueTarget(&vazia, {}));
}

TEST(RegrasDaSerie, WatchedNeedsADuration) {
  EXPECT_TRUE(browse::isEpisodeWatched(registro("a", 1, 1, 0))) << "the record of a toggle without a duration";
  EXPECT_FALSE(browse::isEpisodeWatched(registro("a", 100, 0, 0)));
  EXPECT_FALSE(browse::isEpisodeWatched(std::nullopt));
  // About 96 percent is enough to count as watched, and the half in the next line is not.
  EXPECT_TRUE(browse::isEpisodeWatched(registro("a", 2300, 2400, 0)));
  EXPECT_FALSE(browse::isEpisodeWatched(registro("a", 1200, 2400, 0)));
}

TEST(RegrasDaSerie, QueueFromAMiddleEpisodeAcrossSeasonsPrefersDownloads) {
  const auto serie = tresTemporadas();
  const browse::SerieDoEpisodio dados{"88", "Série", std::string("http://img/serie.jpg"), 2};
  auto legenda = [](int n) { return "Episódio " + std::to_string(n); };
  const auto visao = browse::seriesViewOf(&serie, dados, legenda);
  auto episodios = browse::episodesOfSeason(&serie, 2);
  // The list is sorted, so index 4 is s2e5, the episode expected as the start of the queue.
  const auto quinto = browse::episodeViewOf(episodios[4], legenda);

  // The file is really written, because the queue takes a download only when its file is still on
  // disk.
  const std::string baixado = ::testing::TempDir() + "/s2e1.mkv";
  { std::FILE* f = std::fopen(baixado.c_str(), "w"); std::fputs("x", f); std::fclose(f); }
  narvo::playback::PlaybackSources fontes;
  // Covers the three answers: a path that exists, a path whose file is gone, and no download at
  // all.
  fontes.completedFilePath = [&](const std::string& id) -> std::optional<std::string> {
    if (id == "s2e1") return baixado;
    if (id == "s2e2") return ::testing::TempDir() + "/apagado.mkv";  // deleted since
    return std::nullopt;
  };
  fontes.buildStreamUrl = [](const std::string& id, const std::string& kind, const std::string& ext) {
    return "http://srv/" + kind + "/" + id + "." + ext;
  };
  auto pedido = narvo::playback::episodeRequest(visao, quinto, 0, dados.selectedSeason, fontes, legenda);
  ASSERT_TRUE(pedido);
  // Six episodes of season 2 plus four of season 3; season 1 lies before the selected one and
  // stays out.
  ASSERT_EQ(pedido->queue.size(), 10u) << "season 2 whole and season 3";
  // Episodes before the chosen one remain in the queue, so the start is its place within season 2
  // and not 0.
  EXPECT_EQ(pedido->startIndex, 4u);
  EXPECT_EQ(pedido->queue[0].id, "s2e1");
  EXPECT_TRUE(pedido->queue[0].fromDownload);
  EXPECT_EQ(pedido->queue[1].source, "http://srv/series/s2e2.mkv") << "a deleted file plays from the stream";
  EXPECT_EQ(pedido->queue[6].id, "s3e1");
  EXPECT_EQ(pedido->queue[6].seasonNumber, 3);
  // The episode has no image of its own and takes the one of the series.
  EXPECT_EQ(pedido->queue[4].imageUrl, "http://img/serie.jpg");
  EXPECT_EQ(pedido->startPosition, std::nullopt) << "no position: from the beginning";
  std::remove(baixado.c_str());
}

TEST(RegrasDaSerie, EpisodeDownloadItem) {
  const browse::SerieDoEpisodio dados{"88", "Série", std::string("http://img/serie.jpg"), 2};
  // Each field is unusable in its own way: the number does not parse, the extension is blank and
  // the season is missing.
  EncodableMap e = {{"id", 501}, {"episode_num", "x"}, {"container_extension", " "}, {"info", EncodableMap{}}};
  const auto agora = std::chrono::system_clock::time_point{} + std::chrono::hours(1);
  auto item = browse::buildEpisodeDownload(
      e, dados, [](const std::string& id, const std::string& k, const std::string& x) { return k + "/" + id + "." + x; },
      [](int n) { return "Ep " + std::to_string(n); }, agora);
  EXPECT_EQ(item.id, "501");
  EXPECT_EQ(item.contentType, "episode");
  // The caption is built with 0 for the unreadable number, while `episodeNumber` below stays
  // absent instead of storing that 0.
  EXPECT_EQ(item.title, "Ep 0");
  EXPECT_EQ(item.streamUrl, "series/501.mp4");
  EXPECT_EQ(item.fileExtension, "mp4");
  EXPECT_EQ(item.seasonNumber, 2) << "the selected season";
  EXPECT_EQ(item.episodeNumber, std::nullopt);
  EXPECT_EQ(item.thumbnailUrl, "http://img/serie.jpg");
  EXPECT_EQ(item.seriesId, "88");
  EXPECT_EQ(item.createdAt, agora);
  EXPECT_EQ(item.status, library::DownloadStatus::pending);
  e.erase("id");
  // Both callbacks are empty here, so the id must be checked before either is called; otherwise a
  // different exception would come out.
  EXPECT_THROW(browse::buildEpisodeDownload(e, dados, {}, {}, agora), std::invalid_argument);
}

TEST(RegrasDaSerie, SeasonEstimateIn64BitsAndItsText) {
  std::vector<EncodableMap> episodios;
  for (int i = 0; i < 10; ++i) {
    EncodableMap info;
    // Only four of the ten episodes have the figures needed for an estimate, and the seconds come
    // as text, which must be read too.
    if (i < 4) info = {{"bitrate", 2000}, {"duration_secs", "2700"}};
    episodios.push_back(episodio(std::to_string(i), 1, i, info));
  }
  // The bitrate is in kilobits per second: 2000 x 1000 / 8 x 2700 seconds = 675,000,000 bytes.
  EXPECT_EQ(browse::estimateEpisodeSize(episodios[0]), 675'000'000);
  EXPECT_EQ(browse::estimateEpisodeSize(episodios[5]), std::nullopt);
  const auto total = browse::estimateEpisodesSize(episodios);
  // Episodes without figures are counted at the average of the known ones, so 675,000,000 x 10.
  EXPECT_EQ(total, 6'750'000'000LL) << "past 32 bits";
  // Stands in for locale formatting: the rule under test picks the number of decimals, and the
  // callback only writes them, with a comma.
  auto pt = [](double n, int casas) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", casas, n);
    std::string s(b);
    for (auto& c : s)
      if (c == '.') c = ',';
    return s;
  };
  // Units are binary: 6,750,000,000 / 2^30 is about 6.29, shown with one decimal, while an exact 2
  // GB shows none.
  EXPECT_EQ(browse::formatDownloadSize(*total, pt), "6,3 GB");
  EXPECT_EQ(browse::formatDownloadSize(2LL << 30, pt), "2 GB");
  EXPECT_EQ(browse::formatDownloadSize(1, pt), "1 MB");
  // Megabytes round up, so one byte over 5 MB shows as 6 and a single byte shows as 1 rather than
  // 0.
  EXPECT_EQ(browse::formatDownloadSize((5LL << 20) + 1, pt), "6 MB");

  // A four-hour episode at 40 Mbit/s: 72 GB for one episode.
  EncodableMap longo = episodio("l", 1, 1, {{"bitrate", 40000}, {"duration_secs", 14400}});
  EXPECT_EQ(browse::estimateEpisodeSize(longo), 72'000'000'000LL);
  EXPECT_EQ(browse::estimateEpisodesSize({}), std::nullopt);
  // With no known size there is no average to extend, so the total is absent and not zero.
  EXPECT_EQ(browse::estimateEpisodesSize({episodios[7]}), std::nullopt);

  // A reserve of 50 MB must stay free beyond the download itself: one byte short of it exceeds the
  // space, and exactly meeting it does not.
  EXPECT_TRUE(browse::seasonExceedsFreeSpace(1000, 1000 + (50LL << 20) - 1));
  EXPECT_FALSE(browse::seasonExceedsFreeSpace(1000, 1000 + (50LL << 20)));
  EXPECT_FALSE(browse::seasonExceedsFreeSpace(1LL << 40, std::nullopt)) << "unknown free space says nothing";
}

}  // namespace
