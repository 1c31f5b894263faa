// The favourites and history page's rules and history over the real progress provider on a
// temporary preferences file (records of movies, episodes and channels), a catalogue built in
// memory and a FakeClock for the 700 ms wait.
#include <gtest/gtest.h>

#include <cstddef>

#include "app/browse/contagem_dos_favoritos.hpp"
#include "app/browse/my_list_history.hpp"
#include "app/browse/regras_da_minha_lista.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "tests/app/library/progress_test_support.hpp"

// The history loads and the 700 ms wait of MyListHistory as the tests read them: test support,
// outside the product class.
namespace narvo::browse::test {

// Checks how favourites are counted, how history entries become titles, subtitles and bars, and
// how MyListHistory loads, removes and clears them. The fixture fills an in-memory index and
// starts a progress provider for account "a"; tests plant records in its store and then load a
// history from them. Time moves only when a test advances the clock, so the wait before a reload
// can be checked to the millisecond. The loads themselves finish on the main loop, so tests wait
// for them separately.
struct MyListHistoryTestAccess {
  // Counts loads since construction, and the first one made by start is included.
  static std::size_t reloads(const MyListHistory& h) { return h.recargas_; }
  static bool waiting(const MyListHistory& h) { return h.espera_.isActive(); }
};

}  // namespace narvo::browse::test

namespace narvo::browse {
namespace {

using catalogue::TipoDeItem;
using HistoryAccess = test::MyListHistoryTestAccess;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using library::ContentProgressModel;
using library::ContentType;
using namespace std::chrono_literals;

// Builds catalogue rows from pairs of id and name. The id's key is a parameter because series rows
// use "series_id" while movies and channels use "stream_id".
catalogue::RowsPtr linhas(std::initializer_list<std::pair<const char*, const char*>> idENome, const char* chaveDoId) {
  EncodableList list;
  for (const auto& [id, nome] : idENome)
    list.emplace_back(EncodableMap{{chaveDoId, std::string(id)}, {"name", std::string(nome)}});
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// Adds a small index and a provider for account "a" to the progress store of the base class.
class MinhaListaTest : public library::test::ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    // Two movies, two series and one channel; the ids left out, such as movie 3 and series 77,
    // stand for items gone from the catalogue.
    wait(index.rebuildFrom(std::string("a"), linhas({{"1", "Filme Um"}, {"2", "Filme Dois"}}, "stream_id"),
                           linhas({{"10", "Série Dez"}, {"11", "Série Onze"}}, "series_id"),
                           linhas({{"5", "Canal Cinco"}}, "stream_id"), {}, {}, {}));
    provider = library::ContentProgressProvider::create(store, &clock);
    provider->updateUser("a");
    wait(provider->initialize("a"));
  }
  void TearDown() override {
    // Lets waits still pending on the clock fall due while the provider exists, before it is
    // released.
    clock.advance(1min);
    provider.reset();
    ProgressTest::TearDown();
  }

  // An episode record at 600 of 1200, season 2, episode 3. The series id and title can be left
  // out, since resolving the entry depends on which of them are present; idade sets how old it is.
  ContentProgressModel episodio(std::string id, std::optional<std::string> serie, std::optional<std::string> titulo,
                                core::Duration idade = {}) {
    ContentProgressModel r = record("a", std::move(id), ContentType::episode, 600, 1200, idade);
    r.seriesId = std::move(serie);
    r.seriesTitle = std::move(titulo);
    r.seasonNumber = 2;
    r.episodeNumber = 3;
    r.contentTitle = "O Retorno";
    return r;
  }

  catalogue::CatalogIndex index{nullptr};
  std::shared_ptr<library::ContentProgressProvider> provider;
};

// The order is movies, series, channels, with channels also the answer when nothing is a
// favourite. An explicit choice wins whatever the counts are.
TEST(MinhaListaFavoritos, TheDefaultKindIsTheFirstWithFavourites) {
  struct Caso {
    ContagemDosFavoritos c;
    std::optional<TipoDeItem> escolhido;
    TipoDeItem tipo;
  } casos[] = {
      {{2, 1, 1}, std::nullopt, TipoDeItem::filme},
      {{0, 3, 1}, std::nullopt, TipoDeItem::serie},
      {{0, 0, 4}, std::nullopt, TipoDeItem::canal},
      {{0, 0, 0}, std::nullopt, TipoDeItem::canal},
      {{2, 1, 1}, TipoDeItem::canal, TipoDeItem::canal},
  };
  for (const Caso& c : casos) EXPECT_EQ(tipoAtualDosFavoritos(c.escolhido, c.c), c.tipo);
}

TEST_F(MinhaListaTest, FavouriteCountsPerKindAndTheirSum) {
  // Movie and series keys carry a prefix for their kind in one set, while channels have a set of
  // their own with bare ids.
  catalogue::KeySet chaves(std::vector<std::string>{"series_11", "series_10", "movie_404", "series_99"});
  catalogue::KeySet canais(std::vector<std::string>{"5"});
  const ContagemDosFavoritos c = contarFavoritos(index, chaves, canais);
  EXPECT_EQ(c.filmes, 0u);  // a key whose movie is gone does not count
  // Series 99 is not in the index either, so two of the three series keys count.
  EXPECT_EQ(c.series, 2u);
  EXPECT_EQ(c.canais, 1u);
  EXPECT_EQ(c.total(), 3u);
  // With no movies counted, the default moves on to series.
  EXPECT_EQ(tipoAtualDosFavoritos(std::nullopt, c), TipoDeItem::serie);
}

// An episode is looked up by its series id, then by its series title; a movie by its own id.
TEST_F(MinhaListaTest, AHistoryEntryResolvesToItsSeriesOrMovie) {
  struct Caso {
    ContentProgressModel entrada;
    const char* id;  // of the item, or "" for none
    const char* titulo;
  } casos[] = {
      {episodio("e1", "11", "Título Antigo"), "11", "Título Antigo"},
      {episodio("e2", std::nullopt, "Série Dez"), "10", "Série Dez"},   // no series id: by the display name
      {episodio("e3", "77", "Série Onze"), "11", "Série Onze"},         // an unknown id, then the title
      {episodio("e4", std::nullopt, "Série Sumida"), "", "Série Sumida"},
      {record("a", "2", ContentType::movie, 50, 100), "2", "Filme Dois"},
      {record("a", "3", ContentType::movie, 50, 100), "", ""},
  };
  for (const Caso& c : casos) {
    const auto item = itemDoHistorico(index, c.entrada);
    EXPECT_EQ(item ? std::string(item->id()) : "", c.id) << c.entrada.contentId;
    // The title stored in the record comes before the catalogue's name: e1 resolves to series 11,
    // "Série Onze", yet keeps "Título Antigo". Without a stored title the item's name is used, and
    // without an item the text is empty.
    EXPECT_EQ(tituloDoHistorico(c.entrada, item), c.titulo) << c.entrada.contentId;
  }
  auto comTitulo = record("a", "2", ContentType::movie, 50, 100);
  comTitulo.contentTitle = "Gravado";
  EXPECT_EQ(tituloDoHistorico(comTitulo, itemDoHistorico(index, comTitulo)), "Gravado");
}

TEST_F(MinhaListaTest, TileTextsAndBar) {
  auto pt = l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR"));
  EXPECT_EQ(subtituloDoHistorico(pt.get(), episodio("e1", "11", "X")), "T2 · E3  ·  O Retorno");
  auto semNumero = episodio("e1", "11", "X");
  semNumero.episodeNumber.reset();
  // A missing episode number empties the whole subtitle, even though the record still has a
  // content title.
  EXPECT_EQ(subtituloDoHistorico(pt.get(), semNumero), "");
  auto semTitulo = episodio("e1", "11", "X");
  semTitulo.contentTitle.reset();
  EXPECT_EQ(subtituloDoHistorico(pt.get(), semTitulo), "T2 · E3");
  EXPECT_EQ(subtituloDoHistorico(pt.get(), record("a", "2", ContentType::movie, 50, 100)), "");
  struct Caso {
    std::int64_t posicao, duracao;
    double barra;
  } casos[] = {{300, 1200, 0.25}, {1150, 1200, 1.0}, {930, 1000, 1.0}, {30, 0, 0.0}, {8000, 10000, 0.8}};
  // 300 / 1200 gives 0.25 and 8000 / 10000 stays at 0.8, but 930 / 1000 is already drawn full. A
  // duration of zero gives 0 instead of a division.
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(valorDaBarraDoHistorico(record("a", "2", ContentType::movie, c.posicao, c.duracao)), c.barra)
        << c.posicao << "/" << c.duracao;
  auto r = record("a", "2", ContentType::movie, 50, 100);
  // Noon UTC is still 9 March in zones from UTC-12 to just before UTC+12, which keeps the expected
  // date stable on most machines.
  r.lastUpdated = *core::tryParseDateTime("2026-03-09T12:00:00Z");
  EXPECT_EQ(dataDoHistorico(pt.get(), r), "Visto em 9 de mar. de 2026");
}

// The records that must be left out are newer than the two that stay, so a filter that failed
// would put them at the front of the list.
TEST_F(MinhaListaTest, TheHistoryListsMoviesAndEpisodesNewestFirstNeverChannelsOrTrifles) {
  plant(record("a", "1", ContentType::movie, 300, 6000, 3h));
  plant(episodio("e1", "10", "Série Dez", 1h));
  plant(record("a", "5", ContentType::channel, 0, 0, 10min));  // channels are always meaningful
  plant(record("a", "2", ContentType::movie, 5, 6000, 5min));   // 5 s of two hours: not meaningful
  plant(record("b", "9", ContentType::movie, 300, 6000));       // another account
  int mudancas = 0;
  MyListHistory h(provider, &clock, [&] { ++mudancas; });
  wait(h.reloadHistory());
  EXPECT_EQ(library::test::idsOf(h.history()), (std::vector<std::string>{"e1", "1"}));
  // One reload reports one change, however many records it read.
  EXPECT_EQ(mudancas, 1);
}

// Each notification restarts the wait, so a burst ends in a single reload.
TEST_F(MinhaListaTest, ABurstOfProgressChangesReloadsOnce700msAfterTheLast) {
  plant(record("a", "1", ContentType::movie, 300, 6000));
  MyListHistory h(provider, &clock, nullptr);
  h.start();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return h.history().size() == 1; }, 5s));
  EXPECT_EQ(HistoryAccess::reloads(h), 1u);
  plant(record("a", "2", ContentType::movie, 300, 6000));
  // The notifications fall at 0, 50 and so on up to 450 ms, and the loop ends at 500 ms, 50 ms
  // after the last one.
  for (int i = 0; i < 10; ++i) {
    provider->notifyListeners();
    clock.advance(50ms);
  }
  // The loop already used 50 ms of the wait, so this stops at 699 ms after the last notification.
  // A wait counted from the first one would have ended at 700 ms, inside this step.
  clock.advance(699ms - 50ms);
  EXPECT_EQ(HistoryAccess::reloads(h), 1u);
  EXPECT_TRUE(HistoryAccess::waiting(h));
  clock.advance(1ms);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return h.history().size() == 2; }, 5s));
  EXPECT_EQ(HistoryAccess::reloads(h), 2u);
  clock.advance(5s);
  // The wait does not repeat: without a new notification, five more seconds bring no reload.
  EXPECT_EQ(HistoryAccess::reloads(h), 2u);
}

// The channel record is planted as a control: it must survive both the single removal and the
// clearing.
TEST_F(MinhaListaTest, RemovingOneAndClearingAllDeleteOnlyLocalProgress) {
  plant(record("a", "1", ContentType::movie, 300, 6000, 1h));
  plant(record("a", "2", ContentType::movie, 300, 6000, 2h));
  plant(episodio("e1", "10", "Série Dez", 3h));
  plant(record("a", "5", ContentType::channel, 0, 0));
  MyListHistory h(provider, &clock, nullptr);
  wait(h.reloadHistory());
  ASSERT_EQ(h.history().size(), 3u);

  wait(h.removeHistoryEntry("2"));
  EXPECT_EQ(library::test::idsOf(h.history()), (std::vector<std::string>{"1", "e1"}));
  // Reads the preferences through a reopened store, so the check covers what was saved and not
  // just the list in memory.
  EXPECT_FALSE(reopen()->containsKey(library::progressKey("a", "2")));

  int perguntas = 0;
  // The callback is the confirmation, asked once before anything is deleted; an answer of false
  // leaves the history as it was.
  wait(h.clearHistory([&] {
    ++perguntas;
    return core::Task<bool>::fromValue(false);
  }));
  EXPECT_EQ(perguntas, 1);
  EXPECT_EQ(h.history().size(), 2u);  // cancelled: unchanged

  wait(h.clearHistory([] { return core::Task<bool>::fromValue(true); }));
  EXPECT_TRUE(h.history().empty());
  auto disco = reopen();
  EXPECT_FALSE(disco->containsKey(library::progressKey("a", "1")));
  EXPECT_FALSE(disco->containsKey(library::progressKey("a", "e1")));
  EXPECT_TRUE(disco->containsKey(library::progressKey("a", "5")));  // the channel record is not history
}

}  // namespace
}  // namespace narvo::browse
