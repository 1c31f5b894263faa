// The three request rules over small fixtures: queue make-up and order, start positions, and the
// downloaded file first (only when it exists).
#include "app/playback/playback_request.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/catalogue/catalogue_rows.hpp"

namespace narvo::playback {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds a one-row catalogue from the given fields and returns the item for row 0, typed as a
// film. The rows are passed on in a shared pointer because the local one is gone once the helper
// returns.
catalogue::ContentItem filme(EncodableMap row) {
  EncodableList list{engine::EncodableValue(std::move(row))};
  auto rows = std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
  return catalogue::ContentItem(catalogue::TipoDeItem::filme, rows, 0);
}

// Gives each test a real directory on disk, since the rules depend on whether files exist, and a
// URL builder with a fixed result. The other sources stay at their defaults until a test sets
// them, so requests must also work without a progress or download lookup.
class PlaybackRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests within one process
    // reuse the same path, which works because TearDown removes it before the next SetUp.
    pasta = fs::temp_directory_path() / ("narvo-request-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    fontes.buildStreamUrl = [](const std::string& id, const std::string& kind, const std::string& ext) {
      return "http://127.0.0.1:1/" + kind + "/u/p/" + id + "." + ext;
    };
  }
  void TearDown() override { fs::remove_all(pasta); }
  // Creates a one-byte file in the test directory and returns its path. The temporary stream
  // closes at the end of its statement, so the file is on disk before the path is handed out.
  std::string arquivo(const std::string& nome) {
    auto caminho = (pasta / nome).string();
    std::ofstream(caminho) << "x";
    return caminho;
  }

  fs::path pasta;
  PlaybackSources fontes;
};

TEST_F(PlaybackRequestTest, AMoviePrefersItsDownloadedFileOnlyWhenTheFileExists) {
  auto item = filme({{"stream_id", 77}, {"name", "Filme"}, {"stream_icon", "http://img/p.jpg"}, {"container_extension", "mkv"}});
  // The space and the ç make the file URL need escaping: the space becomes %20 and the two UTF-8
  // bytes of ç become %C3%A7, while the slashes stay.
  std::string baixado = arquivo("filme com espaço.mkv");
  std::string pedidoDeTipo;
  // Gives the same path whether or not the file exists, so after the removal below it is the
  // request's own check that must turn it down.
  fontes.offlineFileFor = [&](const std::string& kind, const std::string& id) -> std::optional<std::string> {
    pedidoDeTipo = kind + ":" + id;
    return baixado;
  };
  int construidas = 0;
  // Copied before the member is replaced; calling the member from inside the new lambda would
  // recurse without end.
  auto construir = fontes.buildStreamUrl;
  fontes.buildStreamUrl = [&](const std::string& a, const std::string& b, const std::string& c) {
    ++construidas;
    return construir(a, b, c);
  };
  auto r = movieRequest(item, std::nullopt, fontes);
  ASSERT_EQ(r.queue.size(), 1u);
  EXPECT_EQ(pedidoDeTipo, "movie:77");
  EXPECT_EQ(r.queue[0].source, "file://" + pasta.string() + "/filme%20com%20espa%C3%A7o.mkv");
  EXPECT_TRUE(r.queue[0].fromDownload);
  EXPECT_EQ(construidas, 0);  // the server is not needed
  EXPECT_EQ(r.queue[0].id, "movie_77");
  EXPECT_EQ(r.queue[0].title, "Filme");
  EXPECT_EQ(r.kind, ContentType::movie);
  EXPECT_EQ(r.startIndex, 0u);
  EXPECT_FALSE(r.seriesId);

  fs::remove(baixado);  // a record whose file is gone plays the stream
  r = movieRequest(item, std::nullopt, fontes);
  EXPECT_EQ(r.queue[0].source, "http://127.0.0.1:1/movie/u/p/77.mkv");
  EXPECT_FALSE(r.queue[0].fromDownload);
  // An empty extension is mp4.
  r = movieRequest(filme({{"stream_id", 5}, {"container_extension", ""}}), std::nullopt, fontes);
  EXPECT_EQ(r.queue[0].source, "http://127.0.0.1:1/movie/u/p/5.mp4");
}

TEST_F(PlaybackRequestTest, AMovieStartsAtTheExplicitPositionElseItsProgressElseTheBeginning) {
  auto item = filme({{"stream_id", 9}, {"name", "F"}});
  // The lambda captures this by reference, so assigning it later changes the stored progress
  // without installing a new lookup.
  std::optional<std::int64_t> guardado;
  fontes.progressSeconds = [&](const std::string& id) -> std::optional<std::int64_t> {
    // Progress is looked up under the queue id, with its "movie_" prefix, not under the bare
    // stream id.
    EXPECT_EQ(id, "movie_9");
    return guardado;
  };
  EXPECT_FALSE(movieRequest(item, std::nullopt, fontes).startPosition);
  guardado = 754;
  EXPECT_EQ(movieRequest(item, std::nullopt, fontes).startPosition, 754s);
  // 754 s is still stored here, so this shows the explicit position winning over it.
  EXPECT_EQ(movieRequest(item, 30s, fontes).startPosition, 30s);
}

EpisodeView ep(std::string id, int season, std::optional<int> num, std::string title = "") {
  EpisodeView e;
  e.id = std::move(id);
  e.season = season;
  e.episodeNumber = num;
  e.title = std::move(title);
  return e;
}

// Four seasons of three episodes, with ids made of season and number: "e23" is season 2, episode
// 3. Each season is stored as 3, 1, 2, so index 0 is episode 3.
SeriesView quatroTemporadas() {
  SeriesView s;
  s.seriesId = "300";
  s.title = "Série";
  s.poster = "http://img/serie.jpg";
  for (int t = 1; t <= 4; ++t) {
    // Out of order within the season, as servers send them.
    s.seasons[t] = {ep("e" + std::to_string(t) + "3", t, 3), ep("e" + std::to_string(t) + "1", t, 1),
                    ep("e" + std::to_string(t) + "2", t, 2)};
  }
  return s;
}

TEST_F(PlaybackRequestTest, AnEpisodeQueuesItsSeasonAndTheLaterOnesInOrder) {
  auto serie = quatroTemporadas();
  serie.seasons[2].push_back(EpisodeView{});  // no id: skipped
  // The episode asked for is a fresh object with the same id, so it is found by id and not by
  // identity. Its place is counted in the sorted queue: season 1 is dropped, e21 and e22 come
  // before it, hence index 2.
  auto r = episodeRequest(serie, ep("e23", 2, 3), 0, std::nullopt, fontes, [](int n) { return "Episódio " + std::to_string(n); });
  ASSERT_TRUE(r);
  std::vector<std::string> ids;
  for (auto& i : r->queue) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"e21", "e22", "e23", "e31", "e32", "e33", "e41", "e42", "e43"}));
  EXPECT_EQ(r->startIndex, 2u);
  EXPECT_FALSE(r->startPosition);  // a resume point of 0 s
  EXPECT_EQ(r->kind, ContentType::episode);
  EXPECT_EQ(r->seriesId, "300");
  EXPECT_EQ(r->seriesTitle, "Série");
  EXPECT_EQ(r->queue[0].title, "Episódio 1");
  EXPECT_EQ(r->queue[0].imageUrl, "http://img/serie.jpg");
  EXPECT_EQ(r->queue[0].seasonNumber, 2);
  EXPECT_EQ(r->queue[0].source, "http://127.0.0.1:1/series/u/p/e21.mp4");
}

TEST_F(PlaybackRequestTest, EpisodeFieldsResumeAndMissingEpisodes) {
  auto serie = quatroTemporadas();
  // A reference into the series itself, so the edits below reach the request.
  auto& e = serie.seasons[4][0];  // e43
  e.title = "O Fim";
  e.plot = "Sinopse";
  e.movieImage = "http://img/e43.jpg";
  e.containerExtension = "mkv";
  e.episodeNumber.reset();  // counts as 0: first of its season
  std::string baixado = arquivo("e42.mp4");
  // Covers three cases in one season: e42 has a file, e41 has a path where nothing was created,
  // and e43 has no record.
  fontes.completedFilePath = [&](const std::string& id) -> std::optional<std::string> {
    if (id == "e42") return baixado;
    if (id == "e41") return (pasta / "sumiu.mp4").string();
    return std::nullopt;
  };
  // The label function is empty here although e41 and e42 have no title, so a request must not
  // depend on having one.
  auto r = episodeRequest(serie, ep("e43", 4, std::nullopt), 95, std::nullopt, fontes, {});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->queue.size(), 3u);
  EXPECT_EQ(r->queue[0].id, "e43");
  EXPECT_EQ(r->queue[0].title, "O Fim");
  EXPECT_EQ(r->queue[0].description, "Sinopse");
  EXPECT_EQ(r->queue[0].imageUrl, "http://img/e43.jpg");
  EXPECT_EQ(r->queue[0].episodeNumber, 0);
  EXPECT_EQ(r->queue[0].source, "http://127.0.0.1:1/series/u/p/e43.mkv");
  EXPECT_EQ(r->queue[1].source, "http://127.0.0.1:1/series/u/p/e41.mp4");  // its file is gone
  EXPECT_EQ(r->queue[2].source, "file://" + baixado);
  EXPECT_TRUE(r->queue[2].fromDownload);
  EXPECT_EQ(r->startIndex, 0u);
  EXPECT_EQ(r->startPosition, 95s);

  EXPECT_FALSE(episodeRequest(serie, EpisodeView{}, 0, std::nullopt, fontes, {}));        // no id
  // Season 2 does exist, but a queue without the requested id gives no request.
  EXPECT_FALSE(episodeRequest(serie, ep("zz", 2, 1), 0, std::nullopt, fontes, {}));       // not in the queue
  // A season the series does not list: only that season, which has nothing.
  EXPECT_FALSE(episodeRequest(serie, ep("e11", 9, 1), 0, std::nullopt, fontes, {}));
  // Without a season on the episode, the page's season.
  auto sem = ep("e31", 0, 1);
  // With the season cleared, the 3 passed below decides: seasons 3 and 4 with three episodes each
  // make six entries.
  sem.season.reset();
  auto r3 = episodeRequest(serie, sem, 0, 3, fontes, {});
  ASSERT_TRUE(r3);
  EXPECT_EQ(r3->queue.size(), 6u);
}

// Builds a completed record whose title is its id. The series title is set even for movies, which
// the movie test relies on when it expects no description.
library::DownloadItem registro(std::string id, std::string tipo, std::optional<std::string> caminho,
                               std::optional<std::string> serieId = std::nullopt, std::optional<int> t = std::nullopt,
                               std::optional<int> e = std::nullopt) {
  library::DownloadItem d;
  d.id = std::move(id);
  d.contentType = std::move(tipo);
  d.title = d.id;
  d.filePath = std::move(caminho);
  d.status = library::DownloadStatus::completed;
  d.seriesId = std::move(serieId);
  d.seriesTitle = "Série";
  d.seasonNumber = t;
  d.episodeNumber = e;
  return d;
}

TEST_F(PlaybackRequestTest, ADownloadedEpisodePlaysWithTheOtherDownloadsOfItsSeriesSorted) {
  std::vector<library::DownloadItem> todos{
      registro("b", "episode", arquivo("b"), "300", 2, 1),   registro("a", "episode", arquivo("a"), "300", 1, 2),
      registro("x", "episode", arquivo("x"), "999", 1, 1),   // another series
      registro("c", "episode", arquivo("c"), "300", 1, 1),   registro("d", "episode", (pasta / "sem").string(), "300", 1, 3),
      registro("m", "movie", arquivo("m"))};
  todos[4].status = library::DownloadStatus::completed;  // its file does not exist
  // Its file does exist, so only the unfinished status keeps it out of the queue.
  auto incompleto = registro("f", "episode", arquivo("f"), "300", 3, 1);
  incompleto.status = library::DownloadStatus::downloading;
  todos.push_back(incompleto);
  fontes.progressSeconds = [](const std::string& id) -> std::optional<std::int64_t> {
    return id == "a" ? std::optional<std::int64_t>(40) : std::optional<std::int64_t>(0);
  };
  // Record 1 is "a". Sorting by season and then episode gives c (1, 1), a (1, 2), b (2, 1), so it
  // starts at index 1 of the queue, whatever its place in the list.
  auto play = downloadRequest(todos[1], todos, {}, fontes);
  ASSERT_TRUE(play.request);
  std::vector<std::string> ids;
  for (auto& i : play.request->queue) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(play.request->startIndex, 1u);
  EXPECT_EQ(play.request->startPosition, 40s);
  EXPECT_EQ(play.request->seriesId, "300");
  EXPECT_EQ(play.request->queue[0].description, "Série");
  EXPECT_TRUE(play.request->queue[0].fromDownload);
  // Progress of 0 s gives no start.
  EXPECT_FALSE(downloadRequest(todos[0], todos, {}, fontes).request->startPosition);
}

TEST_F(PlaybackRequestTest, ADownloadedMovieGoesThroughTheCatalogueWhenStillThereElseItsRecord) {
  auto m = registro("movie_77", "movie", arquivo("m.mp4"));
  std::string procurado;
  // Knows only film 77 and notes the id it was asked for, which shows that the "movie_" prefix is
  // removed before the lookup.
  auto catalogo = [&](const std::string& id) -> std::optional<catalogue::ContentItem> {
    procurado = id;
    if (id == "77") return filme({{"stream_id", 77}});
    return std::nullopt;
  };
  // Each call in this test ends in one of three outcomes: a catalogue film, a ready request or a
  // missing file. A film still in the catalogue comes back without a request.
  auto play = downloadRequest(m, {m}, catalogo, fontes);
  EXPECT_EQ(procurado, "77");
  EXPECT_TRUE(play.catalogueMovie);
  EXPECT_FALSE(play.request);

  // The catalogue does not know 78, so the record alone must supply a queue of one from its file.
  m.id = "movie_78";
  play = downloadRequest(m, {m}, catalogo, fontes);
  ASSERT_TRUE(play.request);
  EXPECT_EQ(play.request->queue.size(), 1u);
  EXPECT_EQ(play.request->queue[0].source, "file://" + *m.filePath);
  EXPECT_FALSE(play.request->queue[0].description);

  // The id is still 78, so neither the catalogue nor the disk has anything to play.
  m.filePath = (pasta / "apagado.mp4").string();
  play = downloadRequest(m, {m}, catalogo, fontes);
  EXPECT_TRUE(play.fileMissing);
  EXPECT_FALSE(play.request);
  EXPECT_FALSE(play.catalogueMovie);
}

}  // namespace
}  // namespace narvo::playback
