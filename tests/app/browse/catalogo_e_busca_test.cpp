// The catalogue pages' rules and item lists, the search dialog's state and the recent-search
// store, over a catalogue built in memory (tens of thousands of rows, adult and accented
// categories), the real parental provider with a PIN in a temporary secure store, real
// preferences and the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>

#include "app/browse/buscas_recentes.hpp"
#include "app/browse/estado_da_busca.hpp"
#include "app/browse/linha_da_busca.hpp"
#include "app/browse/lista_da_pagina.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/core/async/completer.hpp"
#include "app/l10n/app_localizations.hpp"
#include "tests/app/browse/estado_da_busca_test_access.hpp"
#include "tests/app/browse/teste_adulto_memorizado_test_access.hpp"
#include "tests/app/settings/parental_test_support.hpp"

// How many requests a page list answered on the pool, as the tests count them: test support, outside the product class.
namespace narvo::browse::test {

// The counter is cumulative, so a test compares a value taken before a request with one taken
// after it.
struct ListaDaPaginaTestAccess {
  // Requests answered on the pool so far.
  static std::size_t poolJobs(const ListaDaPagina& l) { return l.noPool_; }
};

}  // namespace narvo::browse::test

namespace narvo::browse {
namespace {

using catalogue::CatalogIndex;
using catalogue::ContentItem;
using catalogue::TipoDeItem;
using AdultAccess = test::TesteAdultoMemorizadoTestAccess;
using ListAccess = test::ListaDaPaginaTestAccess;
using SearchStateAccess = test::EstadoDaBuscaTestAccess;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using namespace std::chrono_literals;

// The rows are built once and shared as const; a ContentItem is made from this pointer and a row
// position, so many items can refer to one block of rows.
catalogue::RowsPtr linhas(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// The filter match of the page: catalogue::matchesSearchTokens over the normalised text.
bool casa(std::string_view texto, const std::vector<std::string>& tokens) {
  // The views borrow from tokens, which outlives the match, so no token text is copied.
  const std::vector<std::string_view> vistas(tokens.begin(), tokens.end());
  return catalogue::matchesSearchTokens(catalogue::normalizeSearchText(texto), vistas);
}

std::vector<std::string> nomes(const std::vector<ContentItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.emplace_back(i.name());
  return out;
}

// n movies over `categorias` categories: every 50th category adult, every 7th accented; names
// from a small vocabulary with accents, dates, ratings and years with gaps.
std::vector<EncodableMap> filmes(int n, int categorias, std::uint32_t semente = 7) {
  static const char* palavras[] = {"Ação", "Noite", "Sombra", "Matrix", "Coração", "Estrela", "Guerra", "Pássaro",
                                   "Cidade", "Fogo", "Rio", "Mar", "Lua", "Sol", "Tempo", "Vida"};
  std::mt19937 rnd(semente);
  std::vector<EncodableMap> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const int c = i % categorias;
    // The adult test comes first because a number can meet both conditions: 199 % 50 is 49 and 199
    // % 7 is 3, and that category must be adult. With 300 categories the adult ones are 49, 99,
    // 149, 199, 249 and 299.
    std::string categoria = c % 50 == 49 ? "Adultos XXX " + std::to_string(c)
                            : c % 7 == 3 ? "Comédia Romântica " + std::to_string(c)
                                         : "Categoria " + std::to_string(c);
    // The row number at the end makes each name unique, so comparing names is enough to compare
    // rows.
    std::string nome = std::string(palavras[rnd() % 16]) + " " + palavras[rnd() % 16] + " " + std::to_string(i);
    EncodableMap m{{"stream_id", i + 1}, {"name", nome}, {"category_name", categoria}};
    // The three gaps have different periods (5, 4 and 3), so rows occur with each mix of present
    // and missing values; rows 0, 60, 120 and so on lack all three. Skipping a field also skips
    // its draw, so changing a period changes the later names too.
    if (i % 5) m.emplace("added", std::to_string(1'600'000'000 + static_cast<int>(rnd() % 100'000'000)));
    if (i % 4) m.emplace("rating", std::to_string(rnd() % 100 / 10.0));
    if (i % 3) m.emplace("year", static_cast<std::int64_t>(1950 + rnd() % 75));
    out.push_back(std::move(m));
  }
  return out;
}

// ---- text functions, orders and captions ----------------------------------------------------------

TEST(RegrasDoCatalogoTest, FilterTokensMatchAcrossWordsOrderAndAccents) {
  struct Caso {
    const char* texto;
    const char* filtro;
    bool casa;
  };
  const Caso casos[] = {
      {"O Poderoso Chefão", "chefao poderoso", true},  // any order, accents folded
      {"Spiderman", "spider man", true},               // written together
      {"Spider-Man: Homecoming", "homecoming spider", true},
      {"Coração Valente", "coracao", true},
      {"Coração Valente", "valente  xyz", false},
      {"Matrix", "", true},                            // no tokens
      {"Matrix", "   ", true},
      {"ÉPICO", "epico", true},
      {"Matrix", "matrixx", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(casa(c.texto, filterTokens(c.filtro)), c.casa) << c.texto << " / " << c.filtro;
  // The hyphen separates words like a space does, and a single character such as "2" is kept as a
  // token.
  EXPECT_EQ(filterTokens("  Ação-Já 2 "), (std::vector<std::string>{"acao", "ja", "2"}));
}

TEST(RegrasDoCatalogoTest, SortOrdersPutMissingValuesLast) {
  // Row 1 has a rating with a decimal comma, row 2 has one on the five-point scale (4.5 becomes
  // 9.0), row 3 has none and row 4 has "0". Row 4 has its year in the name alone, and row 2 has
  // neither a year nor an added time.
  auto rows = linhas({{{"stream_id", 1}, {"name", "beta"}, {"added", "100"}, {"rating", "7,5"}, {"year", 2001}},
                      {{"stream_id", 2}, {"name", "Álfa"}, {"rating_5based", 4.5}},
                      {{"stream_id", 3}, {"name", "alfa"}, {"added", "300"}, {"year", 1999}},
                      {{"stream_id", 4}, {"name", "Gama (2010)"}, {"added", "200"}, {"rating", "0"}}});
  std::vector<ContentItem> items;
  for (std::size_t i = 0; i < rows->size(); ++i) items.emplace_back(TipoDeItem::filme, rows, i);
  const auto ids = [](const std::vector<ContentItem>& v) {
    std::string s;
    for (const auto& i : v) s += i.id();
    return s;
  };
  // Added times 300, 200 and 100 give rows 3, 4 and 1, and row 2, without one, closes the list.
  EXPECT_EQ(ids(sortCatalogItems(items, OrdemDaGrade::recentes)), "3412");
  // Just the first two are compared, since "0" and a missing rating both count as unrated and
  // their order is not fixed here.
  EXPECT_EQ(ids(sortCatalogItems(items, OrdemDaGrade::nota)).substr(0, 2), "21");  // 9.0, 7.5, then unrated
  EXPECT_EQ(ids(sortCatalogItems(items, OrdemDaGrade::ano)), "4132");              // 2010 from the name; none last
  const std::string porNome = ids(sortCatalogItems(items, OrdemDaGrade::nome));
  EXPECT_EQ(porNome.substr(2), "14");  // both "alfa" first, case and accent aside
  // The kept positions give the same orders.
  for (OrdemDaGrade o : kOrdensDaGrade) {
    // ordenarPosicoes returns indexes into items instead of copies, so they are turned back into
    // items before the comparison.
    std::vector<ContentItem> porPosicao;
    for (std::uint32_t p : ordenarPosicoes(items, o)) porPosicao.push_back(items[p]);
    const auto ref = sortCatalogItems(items, o);
    // The name and rating orders have ties in this data, so the checks cover the part that the
    // keys decide; the other two orders have no ties and must agree in full.
    if (o == OrdemDaGrade::nome) {
      EXPECT_EQ(ids(porPosicao).substr(2), "14");
    } else if (o == OrdemDaGrade::nota) {
      EXPECT_EQ(ids(porPosicao).substr(0, 2), "21");
    } else {
      EXPECT_EQ(ids(porPosicao), ids(ref)) << name(o);
    }
  }
}

TEST(RegrasDoCatalogoTest, SpecialCaptionsAreMatchedTrimmedAndOthersShownAsTheyAre) {
  const auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  struct Caso {
    const char* nome;
    std::string pt, en;
  };
  // Spaces and a leading symbol are ignored when a special name is looked up, but upper and lower
  // case matter: "favoritos" is returned as it came. Without a localisation object the caption is
  // the Portuguese one.
  const Caso casos[] = {
      {"Favoritos", "Favoritos", en->favoritesTitle()},
      {"  \u2764\uFE0F Favoritos ", "Favoritos", en->favoritesTitle()},
      {"\u2B50 Favoritos", "Favoritos", en->favoritesTitle()},
      {"Sem Categoria", "Sem categoria", en->uncategorizedCaption()},
      {"Top 10 Hoje", "Top 10 de hoje", en->topTenTodayCaption()},
      {"Destaques", "Em destaque", en->featuredLabel()},
      {"\u2B07\uFE0F Baixados", "Baixados", en->downloadedCategoryName()},
      {"Assistidos", "Assistidos", "Watched"},
      {" Ação ", " Ação ", " Ação "},  // not special: untrimmed
      {"favoritos", "favoritos", "favoritos"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(specialCategoryCaption(nullptr, c.nome), c.pt) << c.nome;
    EXPECT_EQ(specialCategoryCaption(en.get(), c.nome), c.en) << c.nome;
  }
}

// ---- parental rules -----------------------------------------------------------------------------

class RegrasParentaisTest : public settings::test::ParentalTest {};

TEST_F(RegrasParentaisTest, HiddenAndLockedForEachCombinationOfPinAndSwitches) {
  struct Caso {
    bool pin, ligado, adulto;
    bool oculta, bloqueada;
  };
  // Each of the first four rows leaves out at least one condition; the category is hidden and
  // locked just when the PIN, the main switch and the adult switch are all on.
  const Caso casos[] = {
      {false, false, false, false, false}, {false, true, true, false, false}, {true, false, true, false, false},
      {true, true, false, false, false},   {true, true, true, true, true},
  };
  int n = 0;
  auto p = start();
  for (const auto& c : casos) {
    SCOPED_TRACE(n++);
    // One provider serves all the cases, so the PIN of the case before has to go first, or a case
    // without a PIN would run with one.
    wait(p->resetPin());
    if (c.pin) {
      ASSERT_TRUE(wait(p->createPin("0427")));
    }
    wait(p->setEnabled(c.ligado));
    wait(p->setBlockAdult(c.adulto));
    TesteAdultoMemorizado teste;
    teste.definirEstado(estadoParentalDe(p.get()));
    // An opened category is recorded by its key with the kind in front, "filme:Adultos XXX", not
    // by its plain name. Once the key is in the set, the category is neither hidden nor locked,
    // whatever the switches say.
    const std::set<std::string, std::less<>> nada, aberta{"filme:Adultos XXX"};
    EXPECT_EQ(categoriaOculta(teste, "filme:Adultos XXX", "Adultos XXX", nada), c.oculta);
    EXPECT_EQ(categoriaBloqueada(teste, "filme:Adultos XXX", "Adultos XXX", nada), c.bloqueada);
    EXPECT_FALSE(categoriaOculta(teste, "filme:Adultos XXX", "Adultos XXX", aberta));
    EXPECT_FALSE(categoriaBloqueada(teste, "filme:Adultos XXX", "Adultos XXX", aberta));
    EXPECT_FALSE(categoriaOculta(teste, "filme:Ação", "Ação", nada));
  }
}

TEST_F(RegrasParentaisTest, SearchDropsAdultResultsAndTestsEachCategoryOnce) {
  auto p = start();
  ASSERT_TRUE(wait(p->createPin("0427")));
  wait(p->setEnabled(true));
  wait(p->setBlockAdult(true));
  CatalogIndex index(nullptr);
  // 20,000 rows over 200 categories make 100 rows each; four of the categories (49, 99, 149 and
  // 199) are adult.
  wait(index.rebuildFrom(std::string("acc"), linhas(filmes(20000, 200)), nullptr, nullptr, {}, {}, {}));
  catalogue::CatalogSearchResult r = index.search("noite");
  // An empty result would let the loop below pass without checking a row. The size comparison
  // after the filter likewise shows that adult rows were there to drop.
  ASSERT_FALSE(r.movies.empty());
  TesteAdultoMemorizado teste;
  teste.definirEstado(estadoParentalDe(p.get()));
  const std::size_t antes = r.movies.size();
  filtrarResultadosAdultos(r, teste);
  EXPECT_LT(r.movies.size(), antes);
  for (const auto& i : r.movies) EXPECT_FALSE(std::string(i.categoryName()).starts_with("Adultos")) << i.name();
  const std::size_t testes = AdultAccess::checksMade(teste);
  EXPECT_LE(testes, 200u) << "one test per category name";
  catalogue::CatalogSearchResult outra = index.search("sombra");
  filtrarResultadosAdultos(outra, teste);
  // The counter covers both filters. Category names met in the first result are answered from
  // memory in the second, so the sum stays within the 200 names.
  EXPECT_LE(AdultAccess::checksMade(teste), 200u);
  // Another parental state forgets the kept answers: control off lets everything through.
  wait(p->setEnabled(false));
  teste.definirEstado(estadoParentalDe(p.get()));
  catalogue::CatalogSearchResult livre = index.search("noite");
  const std::size_t todos = livre.movies.size();
  filtrarResultadosAdultos(livre, teste);
  EXPECT_EQ(livre.movies.size(), todos);
}

// ---- page lists ---------------------------------------------------------------------------------

class ListaDaPaginaTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // The base SetUp runs first because wait comes from that fixture. The 30,000 rows are well
    // above the limit of 5000 that the pool test passes to its list.
    wait(index.rebuildFrom(std::string("acc"), linhas(filmes(30000, 300)), nullptr, nullptr, {}, {}, {}));
    base = std::make_shared<const std::vector<ContentItem>>(index.movies());
  }
  // The naive list: filter, hidden categories, sorted copy.
  std::vector<ContentItem> referencia(OrdemDaGrade o, const std::string& filtro,
                                      const std::set<std::string, std::less<>>& ocultos) {
    std::vector<ContentItem> v;
    // Written with no caching, narrowing or pool, so its answer depends on nothing but its
    // arguments and can judge the list under test.
    const auto tokens = filterTokens(filtro);
    for (const auto& i : *base)
      if (!ocultos.contains(i.categoryDisplayName()) && casa(i.searchName(), tokens)) v.push_back(i);
    return sortCatalogItems(v, o);
  }
  static std::multiset<std::string> comoConjunto(const std::vector<ContentItem>& v) {
    // Rows with equal keys may be in a different order in the two lists, so membership is compared
    // apart from order; a multiset would still reveal a row delivered twice.
    auto n = nomes(v);
    return {n.begin(), n.end()};
  }
  ListaDeItens pedirEsperando(ListaDaPagina& lista, PedidoDaLista p) {
    ListaDeItens veio;
    // pedir answers in one of two ways: it returns the list at once, or it returns nothing and
    // hands the list to the callback while the main loop runs. Tests that don't care which way is
    // taken go through here.
    if (auto j = lista.pedir(std::move(p), [&](ListaDeItens l) { veio = l; })) return *j;
    EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return static_cast<bool>(veio); }, 10s));
    return veio;
  }
  CatalogIndex index{nullptr};
  ListaDeItens base;
};

TEST_F(ListaDaPaginaTest, SameItemsAsTheNaiveFilterAndSortInEveryOrder) {
  ListaDaPagina lista;
  // These are two of the six adult categories. The other four stay in the list, since this request
  // hides the names it is given and applies no adult test of its own.
  const std::set<std::string, std::less<>> ocultos{"Adultos XXX 49", "Adultos XXX 99"};
  for (OrdemDaGrade o : kOrdensDaGrade) {
    // One list object serves all the requests, so kept results are reused along the way: "noite
    // ac" extends "noite", and "coracao 12" then starts afresh. Each answer is still compared with
    // a newly built reference.
    for (const char* filtro : {"", "noite", "noite ac", "coracao 12"}) {
      SCOPED_TRACE(std::string(name(o)) + " / " + filtro);
      PedidoDaLista p{base, 1, true, o, ocultos, filtro};
      ListaDeItens l = pedirEsperando(lista, p);
      auto ref = referencia(o, filtro, ocultos);
      ASSERT_EQ(l->size(), ref.size());
      EXPECT_EQ(comoConjunto(*l), comoConjunto(ref));
      // In order: the key never goes the wrong way.
      for (std::size_t i = 1; i < l->size(); ++i) {
        const ContentItem &a = (*l)[i - 1], &b = (*l)[i];
        if (o == OrdemDaGrade::nome) ASSERT_LE(a.searchName(), b.searchName());
        // A missing value counts as 0 here, and so has to stand at the end; comparing neighbours
        // is enough to prove the whole order.
        if (o == OrdemDaGrade::nota) ASSERT_GE(a.rating().value_or(0), b.rating().value_or(0));
        if (o == OrdemDaGrade::ano) ASSERT_GE(a.year().value_or(0), b.year().value_or(0));
        if (o == OrdemDaGrade::recentes) ASSERT_GE(a.addedAt().value_or(catalogue::AddedAt{}), b.addedAt().value_or(catalogue::AddedAt{}));
      }
      for (const auto& i : *l) ASSERT_FALSE(ocultos.contains(i.categoryDisplayName()));
    }
  }
}

TEST_F(ListaDaPaginaTest, LargeWorkGoesToThePoolAndTheNewestRequestWins) {
  // All 30,000 rows exceed 5000 and go to the pool. "Noite" is in about 31 of 256 word pairs, so
  // the filtered list has some 3,600 rows, and narrowing that one stays under the limit.
  ListaDaPagina lista(5000);
  std::vector<std::size_t> entregues;
  PedidoDaLista p{base, 1, true, OrdemDaGrade::recentes, {}, ""};
  EXPECT_FALSE(lista.pedir(p, [&](ListaDeItens l) { entregues.push_back(l->size()); }));
  p.filtro = "noite";
  // Sent before the main loop has run, so the first request cannot have delivered yet and is
  // overtaken for certain.
  EXPECT_FALSE(lista.pedir(p, [&](ListaDeItens l) { entregues.push_back(l->size()); }));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !entregues.empty(); }, 10s));
  // Extra loop time after the first delivery, so that a late answer to the overtaken request would
  // be counted too.
  narvo::test::runMainLoopFor(50ms);
  ASSERT_EQ(entregues.size(), 1u) << "the overtaken request delivers nothing";
  EXPECT_EQ(entregues[0], referencia(OrdemDaGrade::recentes, "noite", {}).size());
  // A longer filter narrows the last result: few candidates, answered at once.
  p.filtro = "noite sombra";
  // No callback is needed, because the answer is expected as the return value.
  auto j = lista.pedir(p, nullptr);
  ASSERT_TRUE(j) << "narrowed on the main loop";
  EXPECT_EQ((*j)->size(), referencia(OrdemDaGrade::recentes, "noite sombra", {}).size());
  // Back to no filter: the kept list, the same object.
  p.filtro = "";
  auto a = pedirEsperando(lista, p);
  auto b = lista.pedir(p, nullptr);
  ASSERT_TRUE(b);
  // Comparing the pointers shows that the kept list is handed out again, not an equal copy.
  EXPECT_EQ(a.get(), b->get());
  // The four orders were built once: another order with no filter is still a pool job only
  // because of its size, never a new sort.
  const std::size_t antes = ListAccess::poolJobs(lista);
  p.ordem = OrdemDaGrade::nome;
  pedirEsperando(lista, p);
  EXPECT_LE(ListAccess::poolJobs(lista), antes + 1);
}

// ---- favourites ---------------------------------------------------------------------------------

TEST_F(ListaDaPaginaTest, FavouritesOfAKindInCatalogueOrder) {
  // The keys are out of catalogue order on purpose, and movie_999999 has no row because ids end at
  // 30,000. Movies 5 and 30 remain, in the order of the catalogue.
  catalogue::KeySet chaves(std::vector<std::string>{"movie_30", "series_2", "movie_5", "movie_999999"});
  // Channels are kept in their own set under bare ids; this "5" must not add to the movie count.
  catalogue::KeySet canais(std::vector<std::string>{"5"});
  auto f = favoritesOf(index, TipoDeItem::filme, chaves, canais);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].id(), "5");
  EXPECT_EQ(f[1].id(), "30");
  EXPECT_EQ(favoritesCountOf(index, TipoDeItem::filme, chaves, canais), 2u);
  // series_2 is a stored key, but the index holds no series, so a key without a row yields
  // nothing.
  EXPECT_TRUE(favoritesOf(index, TipoDeItem::serie, chaves, canais).empty());
  EXPECT_EQ(favoritesCountOf(index, TipoDeItem::filme, catalogue::KeySet(), canais), 0u);
}

// ---- recent searches ----------------------------------------------------------------------------

class BuscasRecentesTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    prefs = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
  }
  // Declared before prefs, so it is destroyed after it and the fixture lets go of the preferences
  // before their directory.
  narvo::test::TempDir dir;
  std::shared_ptr<core::AppPreferences> prefs;
};

TEST_F(BuscasRecentesTest, TrimmedNewestFirstOneEntryPerNormalisedFormAtMostFive) {
  using V = std::vector<std::string>;
  EXPECT_EQ(rememberRecentSearch(*prefs, "  Matrix  "), V{"Matrix"});
  EXPECT_EQ(rememberRecentSearch(*prefs, "a"), V{"Matrix"}) << "below 2 characters nothing is stored";
  EXPECT_EQ(rememberRecentSearch(*prefs, "Ação"), (V{"Ação", "Matrix"}));
  // The new spelling takes the place of "Matrix" and moves to the front, since both normalise to
  // the same text.
  EXPECT_EQ(rememberRecentSearch(*prefs, "MATRIX"), (V{"MATRIX", "Ação"})) << "same normalised form replaces";
  EXPECT_EQ(rememberRecentSearch(*prefs, "acao"), (V{"acao", "MATRIX"}));
  // The list starts as acao, MATRIX. After "tres" it holds five entries, and "quatro" pushes out
  // MATRIX, the oldest.
  for (const char* t : {"um", "dois", "tres", "quatro"}) rememberRecentSearch(*prefs, t);
  EXPECT_EQ(loadRecentSearches(*prefs), (V{"quatro", "tres", "dois", "um", "acao"})) << "the sixth dropped the oldest";
  EXPECT_EQ(forgetRecentSearch(*prefs, "DOIS"), (V{"quatro", "tres", "um", "acao"}));
  // Stored for the next run, under the one key the local wipe removes.
  wait(prefs->flush());
  // The second instance reads the file, so the flush has to be finished before it opens.
  auto reaberta = wait(core::AppPreferences::open(prefs->file()));
  EXPECT_EQ(reaberta->getStringList(kChaveDasBuscasRecentes), (V{"quatro", "tres", "um", "acao"}));
}

TEST_F(BuscasRecentesTest, UnreadableValueAndRefusedWritesLeaveTheListAsLoaded) {
  using V = std::vector<std::string>;
  // A plain string under a key that should hold a list loads as an empty list, without an error.
  prefs->setString(kChaveDasBuscasRecentes, "x");
  EXPECT_TRUE(loadRecentSearches(*prefs).empty());
  // Clears the plain string, so the next part starts from an absent key.
  prefs->remove(kChaveDasBuscasRecentes);
  rememberRecentSearch(*prefs, "matrix");
  // The store refuses a text that is not UTF-8: the result is the list as loaded.
  const std::string quebrado = "ab\xff\xfe";
  EXPECT_EQ(rememberRecentSearch(*prefs, quebrado), V{"matrix"});
  EXPECT_EQ(loadRecentSearches(*prefs), V{"matrix"});
  EXPECT_EQ(forgetRecentSearch(*prefs, "nada"), V{"matrix"});
}

// ---- search dialog state ------------------------------------------------------------------------

class EstadoDaBuscaTest : public settings::test::ParentalTest {
 protected:
  // Each call rebuilds the index with all three kinds; a kind left out becomes an empty list.
  void construir(std::vector<EncodableMap> movies, std::vector<EncodableMap> series = {},
                 std::vector<EncodableMap> live = {}) {
    wait(index.rebuildFrom(std::string("acc"), linhas(movies), linhas(series), linhas(live), {}, {}, {}));
  }
  std::unique_ptr<EstadoDaBusca> novoEstado() {
    // Records each query and answers with a task that is already complete, yet the tests run the
    // main loop before they read the result. The lambdas hold this, so the state must not outlive
    // the fixture.
    auto buscar = [this](std::string q) {
      buscas.push_back(q);
      return core::Task<catalogue::CatalogSearchResult>::fromValue(index.search(q));
    };
    return std::make_unique<EstadoDaBusca>(clock_, buscar, [this] { ++mudancas; });
  }
  CatalogIndex index{nullptr};
  std::vector<std::string> buscas;
  int mudancas = 0;
};

std::vector<EncodableMap> nomeados(const std::string& prefixo, int n, const char* idKey = "stream_id",
                                   const char* categoria = "Geral") {
  std::vector<EncodableMap> out;
  // Ids start at 1 in each call, so two lists of the same kind need their ids shifted before they
  // are joined.
  for (int i = 0; i < n; ++i)
    out.push_back({{idKey, i + 1}, {"name", prefixo + " " + std::to_string(i)}, {"category_name", categoria}});
  return out;
}

TEST_F(EstadoDaBuscaTest, TypingFastSearchesOnceAfterThePause) {
  construir(nomeados("Matrix", 3));
  auto e = novoEstado();
  // Each text restarts the pause. After the loop "matr" is 60 ms old and nothing has run, although
  // "ma" is already 180 ms old; 80 ms more brings "matr" to 140 ms and starts the single search.
  for (const char* t : {"m", "ma", "mat", "matr"}) {
    e->textoMudou(t);
    clock_.advance(60ms);
  }
  EXPECT_TRUE(buscas.empty());
  clock_.advance(80ms);
  ASSERT_EQ(buscas, std::vector<std::string>{"matr"});
  narvo::test::runMainLoopUntil([&] { return !e->resultado().movies.empty(); }, 2s);
  EXPECT_EQ(e->resultado().movies.size(), 3u);
  // One character: the recent searches, without a search.
  e->definirRecentes({"alpha", "beta"});
  e->textoMudou("m");
  // The caption and the two recent searches replace the results; the selection starts at row 1
  // because row 0 is a caption.
  ASSERT_EQ(e->linhas().size(), 3u);
  EXPECT_EQ(e->linhas()[0].tipo, TipoDeLinhaDaBusca::legendaDosRecentes);
  EXPECT_EQ(e->linhas()[1].texto, "alpha");
  EXPECT_EQ(e->linhaSelecionada(), 1u);
}

TEST_F(EstadoDaBuscaTest, SixResultsWithoutSeeAllSevenWithItAndWrapSkipsHeaders) {
  construir(nomeados("Duna", 6), nomeados("Duna", 7, "series_id"), nomeados("Duna", 1));
  auto e = novoEstado();
  e->buscarAgora("duna");
  narvo::test::runMainLoopUntil([&] { return !e->linhas().empty(); }, 2s);
  // The layout is 0 for the movies header, 1 to 6 for movies, 7 for the series header, 8 to 13 for
  // series, 14 for the channels header and 15 for the one channel: 16 rows, 13 of them selectable.
  const auto& l = e->linhas();
  // movies: header + 6; series: header + 6 of 7; channels: header + 1.
  ASSERT_EQ(l.size(), 1 + 6 + 1 + 6 + 1 + 1u);
  EXPECT_FALSE(l[0].verTudo());
  EXPECT_EQ(l[0].total, 6u);
  EXPECT_TRUE(l[7].verTudo());
  EXPECT_EQ(l[7].total, 7u);
  EXPECT_EQ(l[7].kind, TipoDeItem::serie);
  EXPECT_EQ(SearchStateAccess::selectableRows(*e).size(), 13u);
  EXPECT_EQ(e->linhaSelecionada(), 1u);
  e->mover(-1);
  EXPECT_EQ(e->linhaSelecionada(), l.size() - 1) << "Up on the first wraps to the last";
  e->mover(+1);
  EXPECT_EQ(e->linhaSelecionada(), 1u);
  // Six steps from row 1 visit 2, 3, 4, 5, 6 and then 8.
  for (int i = 0; i < 6; ++i) e->mover(+1);
  EXPECT_EQ(e->linhaSelecionada(), 8u) << "the series header is skipped";
  EXPECT_FALSE(e->selecionarLinha(7)) << "headers are never selected";
  EXPECT_TRUE(e->selecionarLinha(3));
  // The selection is a position among the selectable rows, not a row index: row 3 is the third
  // selectable one, so position 2.
  EXPECT_EQ(SearchStateAccess::selection(*e), 2);
  // A new text puts the selection back on the first row.
  e->textoMudou("dunas");
  EXPECT_EQ(SearchStateAccess::selection(*e), 0);
}

TEST_F(EstadoDaBuscaTest, ScrollTargetKeepsTheRowAndTheHeaderAboveItInView) {
  construir(nomeados("Duna", 6), nomeados("Duna", 6, "series_id"));
  auto e = novoEstado();
  e->buscarAgora("duna");
  narvo::test::runMainLoopUntil([&] { return !e->linhas().empty(); }, 2s);
  const auto& l = e->linhas();  // 38, 6 x 60, 38, 6 x 60: 796 high
  // In view already: nothing.
  EXPECT_FALSE(alvoDaRolagem(l, 1, 0, 300, 496));
  // The series' first row (index 8, top 436, bottom 496): the bottom meets the lower edge.
  EXPECT_EQ(alvoDaRolagem(l, 8, 0, 300, 496), 496 - 300);
  // Scrolled past it: its header (38 above) comes back into view.
  EXPECT_EQ(alvoDaRolagem(l, 8, 450, 300, 496), 436 - 38);
  // The first row under the top header: back to 0, clamped.
  EXPECT_EQ(alvoDaRolagem(l, 1, 200, 300, 496), 0);
  // The last row: clamped to the range.
  EXPECT_EQ(alvoDaRolagem(l, 13, 0, 300, 400), 400);
}

TEST_F(EstadoDaBuscaTest, AdultResultsNeverShowAlsoInTheTotalsAndOnlyTheNewestSearchApplies) {
  auto p = start();
  ASSERT_TRUE(wait(p->createPin("0427")));
  wait(p->setEnabled(true));
  wait(p->setBlockAdult(true));
  auto adultos = nomeados("Duna", 4, "stream_id", "XXX Adultos");
  auto livres = nomeados("Duna", 3, "stream_id", "Ficção");
  // Moves the ids from 1 to 3 up to 101 to 103, clear of the adult rows' 1 to 4, so all seven rows
  // have their own id.
  for (auto& m : livres) m["stream_id"] = EncodableValue(std::get<std::int64_t>(m["stream_id"]) + 100);
  adultos.insert(adultos.end(), livres.begin(), livres.end());
  construir(adultos);
  // The test completes the searches by hand, and so can finish them in the reverse order of their
  // start.
  std::vector<core::Completer<catalogue::CatalogSearchResult>> pendentes;
  EstadoDaBusca e(
      clock_,
      [&](std::string) {
        pendentes.emplace_back();
        return pendentes.back().task();
      },
      nullptr);
  // Set before the first search, so the results are filtered as they arrive.
  e.definirParental(estadoParentalDe(p.get()));
  e.buscarAgora("duna");
  e.buscarAgora("dun");
  // The newer search finishes first. Four of the seven rows are adult, which leaves the total of
  // 3.
  pendentes[1].complete(index.search("duna"));
  narvo::test::runMainLoopUntil([&] { return !e.linhas().empty(); }, 2s);
  ASSERT_FALSE(e.linhas().empty());
  EXPECT_EQ(e.linhas()[0].total, 3u) << "the total counts what is left";
  // The older search ends late with an empty result; had it been applied, the three rows would be
  // gone.
  pendentes[0].complete(catalogue::CatalogSearchResult{});
  narvo::test::runMainLoopFor(30ms);
  EXPECT_EQ(e.linhas()[0].total, 3u) << "the older search applies nothing";
}

}  // namespace
}  // namespace narvo::browse
