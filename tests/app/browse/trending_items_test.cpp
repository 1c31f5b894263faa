// The trending items of the catalogue over a scripted trending service and a real index: real
// matches by rank before the fallback entries, each id once, ids outside the catalogue skipped,
// the fallback flag, the empty value for channels, without an account and on failure, and the
// row's caption.
#include <gtest/gtest.h>

#include "app/browse/fonte_de_tendencias.hpp"
#include "app/browse/trending_items.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/l10n/app_localizations.hpp"
#include "engine/encodable_value.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::browse {
namespace {

using catalogue::TipoDeItem;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// Feeds trendingItems hand-made matches and compares the ids that come back. SetUp builds film and
// series rows and indexes them for account "acc"; match() then points at one of those rows by
// position and gives it a rank and a fallback mark. fonte() wraps such matches in a
// FonteDeTendencias whose search callback notes each request in pedidos_, so a test can check what
// was asked for, or that nothing was.
catalogue::RowsPtr rowsOf(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

class TrendingItemsTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    std::vector<EncodableMap> filmes, series;
    // Ids start at 1 while match() takes positions from 0, so row 9 of filmes_ is film "10" and
    // row 0 of series_ is series "101".
    for (int i = 1; i <= 20; ++i)
      filmes.push_back({{"stream_id", EncodableValue(i)}, {"name", EncodableValue("F" + std::to_string(i))}});
    // Series ids are stored as text and film ids as integers, under different keys; ids() compares
    // both as strings.
    for (int i = 1; i <= 3; ++i)
      series.push_back({{"series_id", EncodableValue(std::to_string(100 + i))},
                        {"name", EncodableValue("S" + std::to_string(i))}});
    filmes_ = rowsOf(filmes);
    series_ = rowsOf(series);
    // Waiting here means each test body starts with the films and series already indexed.
    wait(index_->rebuildFrom(std::string("acc"), filmes_, series_, nullptr, core::OrdemDasCategorias::recomendada,
                             core::OrdemDasCategorias::recomendada, core::OrdemDasCategorias::recomendada));
  }
  // A match of row `linha` of rows (its trending rank `rank`).
  catalogue_data::TrendingMatch match(catalogue::RowsPtr rows, std::size_t linha, std::int64_t rank, bool fallback = false) {
    // Every match has the same title, so the expected order can come only from the rank and the
    // fallback mark.
    catalogue_data::TrendingItem t;
    t.rank = rank;
    t.title = "t";
    return catalogue_data::TrendingMatch(t, rows, linha, fallback);
  }
  // The default account is the one the index was built for; std::nullopt plays the state with no
  // active account.
  FonteDeTendencias fonte(std::vector<catalogue_data::TrendingMatch> matches, std::optional<std::string> conta = "acc") {
    FonteDeTendencias f;
    f.contaAtiva = [conta] { return conta; };
    f.buscar = [this, matches](TipoDeItem kind, std::string c,
                               std::size_t limite) -> core::Task<std::vector<catalogue_data::TrendingMatch>> {
      // The scripted service notes the limit but returns its whole list, so cutting the row to ten
      // is left to trendingItems.
      pedidos_.push_back({kind, c, limite});
      return core::Task<std::vector<catalogue_data::TrendingMatch>>::fromValue(matches);
    };
    return f;
  }
  std::vector<std::string> ids(const TrendingRowData& d) {
    std::vector<std::string> v;
    for (const auto& i : d.items) v.emplace_back(i.id());
    return v;
  }

  std::shared_ptr<catalogue::CatalogIndex> index_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
  catalogue::RowsPtr filmes_, series_;
  struct Pedido {
    TipoDeItem kind;
    std::string conta;
    std::size_t limite;
  };
  // Filled through the captured this, so a source from fonte() must not outlive the fixture.
  // GoogleTest makes a new fixture per test, so the list starts empty.
  std::vector<Pedido> pedidos_;
};

TEST_F(TrendingItemsTest, RealMatchesByRankThenFallbackEachIdOnce) {
  // Fallback entries first in the service's list, genuine ones out of rank order, a repeated
  // id and an id the catalogue no longer has (a row of another list).
  auto fora = rowsOf({{{"stream_id", EncodableValue(999)}}});
  std::vector<catalogue_data::TrendingMatch> m = {
      match(filmes_, 9, 1, true), match(filmes_, 2, 5), match(filmes_, 0, 2), match(fora, 0, 1),
      match(filmes_, 2, 3),  // film 3 again
      match(filmes_, 4, 4),  match(filmes_, 0, 9, true),
  };
  // Genuine entries by rank are 999, 1, 3, 5 and 3 again; the fallback ones are 10 and 1. Dropping
  // 999 and the two repeats leaves 1, 3, 5, 10. Film 10 has rank 1 but still comes last, because
  // fallback entries follow all genuine ones.
  auto d = wait(trendingItems(index_, TipoDeItem::filme, fonte(m)));
  EXPECT_EQ(ids(d), (std::vector<std::string>{"1", "3", "5", "10"}));
  EXPECT_TRUE(d.usedFallback);
  ASSERT_EQ(pedidos_.size(), 1u);
  EXPECT_EQ(pedidos_[0].conta, "acc");
  EXPECT_EQ(pedidos_[0].limite, 10u);
}

TEST_F(TrendingItemsTest, TwelveGenuineAndThreeFallbackGiveTheTenBestRanked) {
  std::vector<catalogue_data::TrendingMatch> m;
  // Pushed from rank 12 down to 1, with film id equal to rank, so the service's order is the
  // reverse of the expected one.
  for (int r = 12; r >= 1; --r) m.push_back(match(filmes_, std::size_t(r - 1), r));
  // Films 16 to 18 have ranks 1 to 3 and would enter the first ten if rank alone decided.
  for (int k = 0; k < 3; ++k) m.push_back(match(filmes_, std::size_t(15 + k), k + 1, true));
  auto d = wait(trendingItems(index_, TipoDeItem::filme, fonte(m)));
  EXPECT_EQ(ids(d), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_TRUE(d.usedFallback);  // though none of them reached the list
  auto t = l10n::lookupAppLocalizations(l10n::AppLocale("pt"));
  EXPECT_EQ(trendingRowTitle(t.get(), TipoDeItem::filme, d.usedFallback), "Filmes · Em destaque");
  EXPECT_EQ(trendingRowTitle(t.get(), TipoDeItem::serie, false), "Séries em alta");
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  EXPECT_EQ(trendingRowTitle(en.get(), TipoDeItem::filme, false), "Trending movies");
  // Without localizations the caption falls back to the Portuguese text.
  EXPECT_EQ(trendingRowTitle(nullptr, TipoDeItem::serie, true), "Séries · Em destaque");
}

TEST_F(TrendingItemsTest, SeriesByTheirIdsWithoutFallback) {
  auto d = wait(trendingItems(index_, TipoDeItem::serie, fonte({match(series_, 2, 2), match(series_, 0, 1)})));
  EXPECT_EQ(ids(d), (std::vector<std::string>{"101", "103"}));
  EXPECT_FALSE(d.usedFallback);
  EXPECT_EQ(pedidos_.at(0).kind, TipoDeItem::serie);
}

TEST_F(TrendingItemsTest, EmptyForChannelsWithoutAnAccountAndOnFailure) {
  std::vector<catalogue_data::TrendingMatch> m = {match(filmes_, 0, 1)};
  auto canais = wait(trendingItems(index_, TipoDeItem::canal, fonte(m)));
  EXPECT_TRUE(canais.items.empty());
  auto semConta = wait(trendingItems(index_, TipoDeItem::filme, fonte(m, std::nullopt)));
  EXPECT_TRUE(semConta.items.empty());
  // Both sources write to the same pedidos_, so this one check covers the channel call and the
  // call without an account.
  EXPECT_TRUE(pedidos_.empty());  // the service is not even asked
  FonteDeTendencias falha = fonte(m);
  // The lambda is no coroutine, so it throws during the call itself, before any Task exists; that
  // too must end in the empty value.
  falha.buscar = [](TipoDeItem, std::string, std::size_t) -> core::Task<std::vector<catalogue_data::TrendingMatch>> {
    throw std::runtime_error("down");
  };
  auto r = wait(trendingItems(index_, TipoDeItem::filme, falha));
  EXPECT_TRUE(r.items.empty());
  EXPECT_FALSE(r.usedFallback);
}

}  // namespace
}  // namespace narvo::browse
