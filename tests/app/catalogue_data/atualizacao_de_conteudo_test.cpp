/*
 * Exercises the refresh that downloads the series, movie and channel lists, writes those that
 * arrived to the content database and then drops the data derived from them. The first two tests
 * check the progress arithmetic and the cache key match alone; the others run the whole path
 * against a fake server. Those start the provider, build the parts with make() and call run(),
 * then compare its result with the database rows, the preferences, the cache files and the
 * recorded states. The result depends on the downloads and not on whether the writes worked.
 */
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "tests/app/catalogue_data/local_catalogue_support.hpp"

namespace narvo::catalogue_data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Task;
using catalogue::RowsPtr;
using narvo::test::FakeXtreamServer;
using Estado = EstadoDaAtualizacaoDeConteudo;

// Each finished list adds 0.28, the writes share 0.14 and the end sets 1.0; before the first list
// is in, the value is a floor of 0.04. The current stage is the first list still downloading, in
// the order series, movies, channels, or none when nothing is downloading.
TEST(EstadoDaAtualizacaoTest, ProgressRunsThroughTheListsTheWritesAndTheEnd) {
  Estado inicial;
  EXPECT_DOUBLE_EQ(inicial.progresso(), 0.04);
  EXPECT_EQ(inicial.etapaAtual(), std::nullopt);
  Estado baixando = inicial.comCatalogo(TipoDeCatalogo::series, EstadoDoCatalogo::baixando, std::nullopt)
                        .comCatalogo(TipoDeCatalogo::filmes, EstadoDoCatalogo::baixando, std::nullopt)
                        .comCatalogo(TipoDeCatalogo::canais, EstadoDoCatalogo::baixando, std::nullopt);
  EXPECT_DOUBLE_EQ(baixando.progresso(), 0.04);
  EXPECT_EQ(baixando.etapaAtual(), TipoDeCatalogo::series);
  Estado uma = baixando.comCatalogo(TipoDeCatalogo::series, EstadoDoCatalogo::pronto, 30);
  EXPECT_DOUBLE_EQ(uma.progresso(), 0.28);
  EXPECT_EQ(uma.etapaAtual(), TipoDeCatalogo::filmes);
  EXPECT_EQ(uma.itensSeries, 30);
  // A failed list counts as finished, so progress doesn't get stuck: two lists give 2 × 0.28 =
  // 0.56 although one of them brought nothing.
  Estado duas = uma.comCatalogo(TipoDeCatalogo::filmes, EstadoDoCatalogo::falhou, std::nullopt);
  EXPECT_DOUBLE_EQ(duas.progresso(), 0.56);
  EXPECT_EQ(duas.listasConcluidas(), 2);
  EXPECT_EQ(duas.etapaAtual(), TipoDeCatalogo::canais);
  Estado tres = duas.comCatalogo(TipoDeCatalogo::canais, EstadoDoCatalogo::pronto, 4);
  EXPECT_NEAR(tres.progresso(), 0.84, 1e-12);
  EXPECT_EQ(tres.etapaAtual(), std::nullopt);
  // One of three writes gives 0.84 + 0.14 / 3, about 0.887. The share is capped, so 5 of 3 below
  // gives 0.98 and not more.
  EXPECT_NEAR(tres.copiar(true, 1, 3).progresso(), 0.84 + 0.14 / 3, 1e-12);
  EXPECT_NEAR(tres.copiar(true, 0, 0).progresso(), 0.98, 1e-12);  // nothing to write counts as all written
  EXPECT_NEAR(tres.copiar(true, 5, 3).progresso(), 0.98, 1e-12);
  EXPECT_DOUBLE_EQ(tres.copiar(false, std::nullopt, std::nullopt, true).progresso(), 1.0);
  EXPECT_EQ(tres.copiar(true, 1, 3).itensCanais, 4);  // copiar keeps the rest
}

// A key matches when at least one character stands between the prefix and "_" plus the account.
// The underscore keeps account "a" from matching "ba", and a dot in an account is taken literally,
// so "a.b" doesn't match "axb".
TEST(EstadoDaAtualizacaoTest, CategoryListKeysOfOneAccount) {
  struct Case {
    const char* key;
    const char* account;
    bool matches;
  } cases[] = {{"series_cat12_a", "a", true},   {"series_cat_a", "a", false},  {"series_catx_ba", "a", false},
               {"series_cat1_a.b", "a.b", true}, {"series_cat1_axb", "a.b", false}, {"movies_cat1_a", "a", false}};
  for (const Case& c : cases) EXPECT_EQ(isCategoryListKey(c.key, "series_cat", c.account), c.matches) << c.key;
}

// Records what a refresh tells the outside: each published state in order, and each trending reset
// with the kinds it covers.
class AtualizacaoDeConteudoTest : public test::LocalCatalogueTest {
 protected:
  // Must run before a test uses atualizacao. The options point at parts the fixture owns, and the
  // callbacks write into the fixture's vectors, so the refresh must not be used beyond the test.
  void make(fs::path databaseFile = {}) {
    makeLocalParts(std::move(databaseFile));
    AtualizacaoDeConteudoOptions o;
    o.database = database.get();
    o.preloader = preloader.get();
    o.persistentCache = &cache;
    o.openPreferences = [this] { return Task<core::AppPreferences*>::fromValue(prefs_.get()); };
    o.resetTrending = [this](bool movies, bool series) { trendingResets.emplace_back(movies, series); };
    atualizacao = std::make_unique<AtualizacaoDeConteudo>(std::move(o));
    // Copies each value as it is published, since the notifier itself holds only the latest. The
    // listener is added after construction, so the list starts with what run() publishes.
    atualizacao->estado().addListener([this] { estados.push_back(atualizacao->estado().value()); });
  }
  // Writes a list and its time for each of the three carousels. Only the presence of the keys is
  // checked later, so an empty list is enough.
  void setCarouselKeys(const std::string& account) {
    for (const char* kind : {"series", "movie", "all"}) {
      prefs_->setString(std::string(kCarouselKeyPrefix) + kind + "_" + account, "[]");
      prefs_->setString(std::string(kCarouselTimeKeyPrefix) + kind + "_" + account, "2024-01-01T00:00:00.000");
    }
  }
  // True only while both the list and its time are there; false means that at least one of them
  // has gone.
  bool hasCarousel(const std::string& kind, const std::string& account) {
    return prefs_->containsKey(std::string(kCarouselKeyPrefix) + kind + "_" + account) &&
           prefs_->containsKey(std::string(kCarouselTimeKeyPrefix) + kind + "_" + account);
  }

  std::unique_ptr<AtualizacaoDeConteudo> atualizacao;
  std::vector<Estado> estados;
  // Movies first, series second, in the order of the callback's arguments.
  std::vector<std::pair<bool, bool>> trendingResets;
};

// The second call joins the refresh already running: both tasks end in success, yet the server
// sees one request per list and the completion counter rises by one.
TEST_F(AtualizacaoDeConteudoTest, TwoCallsShareOneRefreshAndItWritesAllThreeLists) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  make();
  // Forgets the requests made while the provider started, so the counts below belong to the
  // refresh alone.
  server.clearRequests();
  Task<ResultadoDaAtualizacao> first = atualizacao->run(provider);
  Task<ResultadoDaAtualizacao> second = atualizacao->run(provider);
  EXPECT_TRUE(atualizacao->isRunning());
  EXPECT_EQ(wait(first), ResultadoDaAtualizacao::sucesso);
  EXPECT_EQ(wait(second), ResultadoDaAtualizacao::sucesso);
  EXPECT_FALSE(atualizacao->isRunning());
  for (const char* action : {"get_series", "get_vod_streams", "get_live_streams"})
    EXPECT_EQ(requestsFor(server, action), 1u) << action;
  EXPECT_EQ(rowsIn("account_id = 'a' AND kind = 'series'"), 30);
  EXPECT_EQ(rowsIn("account_id = 'a' AND kind = 'movie'"), 120);
  EXPECT_EQ(rowsIn("account_id = 'a' AND kind = 'live'"), 40);
  EXPECT_EQ(atualizacao->concluidas().value(), 1);

  // The published states: initial, all downloading, each list, the writes, the end.
  ASSERT_GE(estados.size(), 8u);
  EXPECT_EQ(estados[0], Estado{});
  EXPECT_DOUBLE_EQ(estados[1].progresso(), 0.04);
  EXPECT_EQ(estados[1].etapaAtual(), TipoDeCatalogo::series);
  // Index 3 comes after two finished lists, whichever two they are. Index 5 opens the writing with
  // none of three done, and index 6 follows the first write.
  EXPECT_DOUBLE_EQ(estados[3].progresso(), 0.56);
  EXPECT_TRUE(estados[5].gravando);
  EXPECT_EQ(estados[5].totalParaGravar, 3);
  EXPECT_NEAR(estados[6].progresso(), 0.84 + 0.14 / 3, 1e-12);
  const Estado& fim = estados.back();
  EXPECT_TRUE(fim.concluida);
  EXPECT_FALSE(fim.gravando);
  EXPECT_EQ(fim.gravados, 3);
  EXPECT_EQ(fim.itensSeries, 30);
  EXPECT_EQ(fim.itensFilmes, 120);
  EXPECT_EQ(fim.itensCanais, 40);
  EXPECT_DOUBLE_EQ(fim.progresso(), 1.0);
  EXPECT_EQ(trendingResets, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

// Without an account the run ends before it changes anything: the state equals a new one and the
// completion counter stays at 0.
TEST_F(AtualizacaoDeConteudoTest, WithoutAnActiveAccountTheResultIsSemConta) {
  start({});
  make();
  EXPECT_EQ(wait(atualizacao->run(provider)), ResultadoDaAtualizacao::semConta);
  EXPECT_EQ(atualizacao->estado().value(), Estado{});
  EXPECT_EQ(atualizacao->concluidas().value(), 0);
}

// An empty list is treated as a failed download, not as an empty catalogue, so only two lists are
// written. The "all" carousel goes as soon as the series are refreshed, while the movie carousel
// and the movie side of the trending matcher stay.
TEST_F(AtualizacaoDeConteudoTest, AnEmptyMovieListIsAPartialRefreshThatPurgesOnlyTheSeriesDerivatives) {
  FakeXtreamServer server(catalogue::test::serverOptions(0, 30));
  startOnServer(server);
  make();
  setCarouselKeys("a");
  EXPECT_EQ(wait(atualizacao->run(provider)), ResultadoDaAtualizacao::parcial);
  const Estado& fim = atualizacao->estado().value();
  EXPECT_EQ(fim.filmes, EstadoDoCatalogo::falhou);
  EXPECT_EQ(fim.itensFilmes, std::nullopt);
  EXPECT_EQ(fim.totalParaGravar, 2);
  EXPECT_EQ(rowsIn("kind = 'series'"), 30);
  EXPECT_EQ(rowsIn("kind = 'live'"), 40);
  EXPECT_EQ(rowsIn("kind = 'movie'"), 0);
  EXPECT_FALSE(hasCarousel("series", "a"));
  EXPECT_FALSE(hasCarousel("all", "a"));
  EXPECT_TRUE(hasCarousel("movie", "a"));
  EXPECT_EQ(trendingResets, (std::vector<std::pair<bool, bool>>{{false, true}}));
  EXPECT_EQ(atualizacao->concluidas().value(), 1);
}

// The channels have no carousel and no part in the trending matcher, so even the "all" carousel
// survives. The refresh still counts as completed because one list was written.
TEST_F(AtualizacaoDeConteudoTest, OnlyTheChannelsArriveAndNothingDerivedIsTouched) {
  FakeXtreamServer server(catalogue::test::serverOptions(0, 0));
  startOnServer(server);
  make();
  setCarouselKeys("a");
  EXPECT_EQ(wait(atualizacao->run(provider)), ResultadoDaAtualizacao::parcial);
  EXPECT_EQ(rowsIn("kind = 'live'"), 40);
  for (const char* kind : {"series", "movie", "all"}) EXPECT_TRUE(hasCarousel(kind, "a")) << kind;
  EXPECT_TRUE(trendingResets.empty());
  EXPECT_EQ(atualizacao->concluidas().value(), 1);
}

// The delayed channel reply keeps the refresh open while the active account changes. Lists already
// received for the first account must then be discarded too, since writing starts only after the
// downloads.
TEST_F(AtualizacaoDeConteudoTest, ASwitchDuringTheDownloadsFailsWithoutWritingAnything) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  server.setFault("get_live_streams", narvo::test::FakeFault{.headDelay = 300ms});
  startOnServer(server);
  make();
  auto run = watch(atualizacao->run(provider));
  provider->setActiveAccount("b");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return run->done; }, 10s));
  EXPECT_EQ(*run->value, ResultadoDaAtualizacao::falhou);
  // The condition "1" holds for each row, so this counts the rows of all accounts and kinds.
  EXPECT_EQ(rowsIn("1"), 0);
  // The state is marked as ended, so progress can finish, but the completion counter doesn't move
  // because nothing new was stored.
  EXPECT_TRUE(atualizacao->estado().value().concluida);
  EXPECT_EQ(atualizacao->concluidas().value(), 0);
  EXPECT_TRUE(trendingResets.empty());
}

// The counter of writes measures attempts: it reaches 3 with each failure logged, and the run ends
// as a success because all three lists were downloaded.
TEST_F(AtualizacaoDeConteudoTest, AFailingDatabaseStillEndsInSucesso) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  fs::path blocked = home_.dataHome() / "bancos" / kContentDatabaseFile;
  // A directory is created under the database file's own name, so the database can't be opened
  // there.
  fs::create_directories(blocked);
  make(blocked);
  EXPECT_EQ(wait(atualizacao->run(provider)), ResultadoDaAtualizacao::sucesso);
  EXPECT_TRUE(logged("Falha ao gravar series no banco"));
  EXPECT_TRUE(logged("Falha ao gravar live no banco"));
  EXPECT_EQ(atualizacao->estado().value().gravados, 3);
  EXPECT_EQ(atualizacao->concluidas().value(), 1);
}

// The purge deletes category-list files of the refreshed kinds, although nothing in the
// application writes such keys: kept as designed.
TEST_F(AtualizacaoDeConteudoTest, TheDerivedPurgeTargetsCategoryListKeysThatNothingWrites) {
  FakeXtreamServer server(catalogue::test::serverOptions(0, 30));
  startOnServer(server);
  make();
  // These rows are only filler that gives the cache files something to hold; the purge goes by
  // key, not by content.
  RowsPtr some = wait(provider->loadSeries()).valueOrThrow();
  // One key for each limit of the purge: a series category of this account, a kind that wasn't
  // refreshed, another account, and the full series list, which is not derived data. Only the
  // first may go.
  for (const char* key : {"series_cat3_a", "movies_cat3_a", "series_cat3_b", "series_a"}) wait(cache.save(key, some));
  // The detail files follow the same rule: with no movies received, the series details of account
  // "a" are deleted and the movie details are kept.
  wait(cache.saveMap("xtream_series_info_a_7", {}));
  wait(cache.saveMap("xtream_vod_info_a_7", {}));
  EXPECT_EQ(wait(atualizacao->run(provider)), ResultadoDaAtualizacao::parcial);  // no movies
  EXPECT_FALSE(fs::exists(cache.fileFor("series_cat3_a")));
  EXPECT_FALSE(fs::exists(cache.fileFor("xtream_series_info_a_7")));
  EXPECT_TRUE(fs::exists(cache.fileFor("movies_cat3_a")));
  EXPECT_TRUE(fs::exists(cache.fileFor("xtream_vod_info_a_7")));
  EXPECT_TRUE(fs::exists(cache.fileFor("series_cat3_b")));
  EXPECT_TRUE(fs::exists(cache.fileFor("series_a")));
  // The provider's memory holds no category-list key to drop.
  EXPECT_FALSE(provider->hasMemoryKey("series_cat3_a"));
}

}  // namespace
}  // namespace narvo::catalogue_data
