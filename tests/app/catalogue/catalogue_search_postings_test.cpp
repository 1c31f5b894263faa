// The search over the postings gives, for every query, exactly what the plain scan of every
// compact name gave: typed-out titles keystroke by keystroke (each query narrowing the last),
// deletions and retyping, and random queries, against that scan kept here as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/catalogue_search_postings.hpp"
#include "app/catalogue/content_item_fields.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "tests/app/catalogue/catalog_index_test_access.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::catalogue {
namespace {
using IndexAccess = narvo::catalogue::test::CatalogIndexTestAccess;

// The scan as it was: every item whose compact name holds every token, graded, ordered by
// tier (none last), display-name length and list order, the first 400.
std::vector<std::size_t> referenceRanking(const std::vector<ContentItem>& items, std::string_view query) {
  const std::string q(trimM3uText(normalizeSearchText(query)));
  if (characterCount(q) < 2) return {};
  const std::vector<std::string_view> tokens = tokenizeSearchText(q);
  if (tokens.empty()) return {};
  const std::string cq = compactName(q);
  struct Hit {
    int rank;
    std::size_t length, slot;
  };
  std::vector<Hit> hits;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view cn = items[i].compactSearchName();
    if (!std::all_of(tokens.begin(), tokens.end(), [&](std::string_view t) { return cn.find(t) != std::string_view::npos; }))
      continue;
    const int tier = searchMatchTier(items[i].searchName(), cn, q, cq, tokens);
    hits.push_back({tier < 0 ? 8 : tier, std::min<std::size_t>(characterCount(items[i].displayName()), 0x7FFF), i});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return std::tie(a.rank, a.length, a.slot) < std::tie(b.rank, b.length, b.slot);
  });
  if (hits.size() > kMaxSearchResultsPerKind) hits.resize(kMaxSearchResultsPerKind);
  std::vector<std::size_t> out;
  for (const Hit& h : hits) out.push_back(h.slot);
  return out;
}

std::vector<std::size_t> rowsOf(const std::vector<ContentItem>& found) {
  std::vector<std::size_t> out;
  for (const ContentItem& item : found) out.push_back(item.rowIndex());
  return out;
}

const char* kWords[] = {"matrix", "star", "wars", "ação", "série", "amor", "mar", "marte", "o", "a", "de",
                        "spider-man", "homem", "aranha", "ma", "cabana", "naranja", "北京", "café", "x-men",
                        "2", "1999", "the", "Über", "noite", "maratona", "Ñandú", "rei", "leão", "família"};
const char* kTags[] = {"", "", "[BR] ", "EN - ", "(PT) ", "| 4K | "};

std::string nameOf(std::mt19937& rng) {
  std::string name = kTags[rng() % 6];
  const std::size_t words = 1 + rng() % 4;
  for (std::size_t w = 0; w < words; ++w) {
    if (w) name += rng() % 5 == 0 ? ": " : (rng() % 6 == 0 ? " - " : " ");
    name += kWords[rng() % std::size(kWords)];
  }
  if (rng() % 4 == 0) name += " (" + std::to_string(1980 + rng() % 40) + ")";
  return name;
}

RowsPtr listOf(std::size_t n, std::mt19937& rng, std::vector<std::string>& titles) {
  core::CatalogueRowsBuilder b;
  const auto kName = core::internRowKey("name"), kId = core::internRowKey("stream_id");
  for (std::size_t i = 0; i < n; ++i) {
    b.beginRow();
    b.addInt(kId, static_cast<std::int64_t>(i));
    const std::string name = i % 50 == 7 ? "Matrix" : nameOf(rng);  // equal names: ties kept in list order
    if (i % 211 == 0) titles.push_back(name);
    b.addText(kName, name);
    b.endRow();
  }
  return std::make_shared<const core::CatalogueRows>(std::move(b).finish());
}

// Every keystroke of each title, then back to its first word and on to a second title, so
// queries both narrow and widen; then random fragments of names and of the vocabulary.
std::vector<std::string> queriesOf(const std::vector<std::string>& titles, std::mt19937& rng) {
  std::vector<std::string> out;
  const auto typeOut = [&out](const std::string& text, std::size_t from) {
    for (std::size_t i = from + 1; i <= text.size(); ++i)
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(text.substr(0, i));
  };
  for (std::size_t t = 0; t + 1 < titles.size() && t < 24; t += 2) {
    typeOut(titles[t], 0);
    std::string back = titles[t];
    while (back.size() > 2 && back.find(' ') != std::string::npos) {
      back.pop_back();
      while (!back.empty() && (static_cast<unsigned char>(back.back()) & 0xC0) == 0x80) back.pop_back();
      out.push_back(back);
    }
    typeOut(back + " " + titles[t + 1], back.size());
  }
  for (int i = 0; i < 300; ++i) {
    std::string q = kWords[rng() % std::size(kWords)];
    if (rng() % 3 == 0) q += std::string(rng() % 2 ? " " : "-") + kWords[rng() % std::size(kWords)];
    const std::size_t from = rng() % q.size(), length = 2 + rng() % 6;
    q = q.substr(from, length);
    if (rng() % 7 == 0) q = " " + q + ".";
    out.push_back(q);
  }
  for (const char* fixed : {"a b", "o a", "2 a", "ma", "MA", "ma ", "x-", "北京", "京", "leao", "spiderman", "zz", "qq"})
    out.push_back(fixed);
  return out;
}

class CatalogueSearchPostingsTest : public core::test::AsyncTest {};

TEST_F(CatalogueSearchPostingsTest, EveryQueryRanksAsThePlainScan) {
  std::mt19937 rng(5);
  std::vector<std::string> titles, unused;
  RowsPtr movies = listOf(12000, rng, titles), series = listOf(1500, rng, unused), live = listOf(2500, rng, unused);
  CatalogIndex index(nullptr);
  wait(index.rebuildFrom(std::string("acc"), movies, series, live, OrdemDasCategorias::recomendada,
                         OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return IndexAccess::searchIndexed(index); }));
  EXPECT_GT(index.searchIndexBytes(), 0u);

  const std::vector<std::string> queries = queriesOf(titles, rng);
  ASSERT_GT(queries.size(), 500u);
  std::size_t capped = 0;
  for (const std::string& q : queries) {
    const CatalogSearchResult r = index.search(q);
    ASSERT_EQ(rowsOf(r.movies), referenceRanking(index.movies(), q)) << "movies: \"" << q << '"';
    ASSERT_EQ(rowsOf(r.series), referenceRanking(index.series(), q)) << "series: \"" << q << '"';
    ASSERT_EQ(rowsOf(r.channels), referenceRanking(index.channels(), q)) << "channels: \"" << q << '"';
    capped += r.movies.size() == kMaxSearchResultsPerKind;
  }
  EXPECT_GT(capped, 50u);  // the cut at 400 and the walk's early exits were exercised
}

TEST_F(CatalogueSearchPostingsTest, PrefixAndEqualTiersAsThePlainScan) {
  // Names that begin with the query without being it while their compact names equal the
  // query's (the name's rule comes first), tags before a prefix, short queries of two and three
  // bytes, and words split apart: the tiers the search tells from first bytes must be the scan's.
  const std::vector<std::string> names = {
      "Matrix (1999)", "Matrix 1999", "[BR] Matrix 1999", "Matrix1999", "Ab", "Ab!", "ab c", "abc", "Abc Def",
      "x ab", "a b", "a-b", "Ma", "Mar", "Mar!", "Mar Azul", "Amar", "[BR] Mar", "ab cd", "abcd", "Ab Cd!"};
  core::CatalogueRowsBuilder b;
  for (std::size_t i = 0; i < names.size(); ++i) {
    b.beginRow();
    b.addInt(core::internRowKey("stream_id"), static_cast<std::int64_t>(i));
    b.addText(core::internRowKey("name"), names[i]);
    b.endRow();
  }
  CatalogIndex index(nullptr);
  wait(index.rebuildFrom(std::string("acc"), std::make_shared<const core::CatalogueRows>(std::move(b).finish()), nullptr,
                         nullptr, OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada,
                         OrdemDasCategorias::recomendada));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return IndexAccess::searchIndexed(index); }));
  for (const char* q : {"matrix (1999", "matrix 1999", "matrix1999", "ab", "ab c", "abc", "a b", "mar", "ma", "ab!",
                        "ab cd", "abcd", "mar a"})
    EXPECT_EQ(rowsOf(index.search(q).movies), referenceRanking(index.movies(), q)) << '"' << q << '"';
}

TEST_F(CatalogueSearchPostingsTest, WordStartsAndEarlyStopsAsThePlainScan) {
  // The walk settles tier 2 from the first four bytes of each word start and reads only the
  // front of the candidate lists when its 400 fill early. Each case's queries run in order, so
  // a query may narrow the one before; every result must be the plain scan's.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<const char*> queries;
  };
  std::vector<std::string> crowded;  // 500 prefix rows fill the 400 before the long names come
  for (int i = 0; i < 500; ++i) crowded.push_back("Marte " + std::to_string(i));
  for (const char* late : {"M - A - R - T - E", "Marta amarte", "Uma Marte", "Xmarte Mar"}) crowded.push_back(late);
  const std::vector<Case> cases = {
      {"a token longer than the key: its first four bytes begin a word, the token only inside one",
       {"Marta amarte", "Marte", "X-Marte", "Martelo", "amar te", "Mart", "Marte Mart", "Ma Ar", "Mar"},
       {"marte", "mart", "mar", "marte mar", "mart e", "arte", "amart"}},
      {"multi-byte letters across the key's end",
       {"Ação Açaí", "Açaí Ração", "Ração", "Aça", "Açores", "Maçã Ação", "O Açaí"},
       {"açã", "ação", "aça", "raç", "ração", "açaí", "maçã", "o aç"}},
      {"typing on after a walk that stopped early, towards rows it never made", crowded,
       {"ma", "mar", "mart", "marte", "mar", "marte m", "amarte"}},
  };
  for (const Case& c : cases) {
    core::CatalogueRowsBuilder b;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      b.beginRow();
      b.addInt(core::internRowKey("stream_id"), static_cast<std::int64_t>(i));
      b.addText(core::internRowKey("name"), c.names[i]);
      b.endRow();
    }
    CatalogIndex index(nullptr);
    wait(index.rebuildFrom(std::string("acc"), std::make_shared<const core::CatalogueRows>(std::move(b).finish()), nullptr,
                           nullptr, OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada,
                           OrdemDasCategorias::recomendada));
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return IndexAccess::searchIndexed(index); }));
    for (const char* q : c.queries)
      EXPECT_EQ(rowsOf(index.search(q).movies), referenceRanking(index.movies(), q)) << c.what << ": \"" << q << '"';
  }
}

TEST_F(CatalogueSearchPostingsTest, ARebuildStartsOverFromItsOwnRows) {
  // The previous query's rows belong to the build they came from: the next build's search for a
  // longer query must not narrow them.
  CatalogIndex index(nullptr);
  const auto rebuild = [&](std::vector<std::string> names) {
    core::CatalogueRowsBuilder b;
    for (std::size_t i = 0; i < names.size(); ++i) {
      b.beginRow();
      b.addInt(core::internRowKey("stream_id"), static_cast<std::int64_t>(i));
      b.addText(core::internRowKey("name"), names[i]);
      b.endRow();
    }
    wait(index.rebuildFrom(std::string("acc"), std::make_shared<const core::CatalogueRows>(std::move(b).finish()),
                           nullptr, nullptr, OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada,
                           OrdemDasCategorias::recomendada));
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return IndexAccess::searchIndexed(index); }));
  };
  rebuild({"Mar Azul", "Marte"});
  EXPECT_EQ(index.search("ma").movies.size(), 2u);
  rebuild({"Outro", "Mar Morto", "Marte Vermelho"});
  const auto found = index.search("mar").movies;
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name(), "Mar Morto");  // "mar" begins both; same tier, the shorter first
  EXPECT_EQ(found[1].name(), "Marte Vermelho");
}

TEST_F(CatalogueSearchPostingsTest, AReplacedBuildGivesUpItsPostings) {
  // Postings for a build no longer shown are CPU and memory the new build needs: a replaced
  // build keeps none and builds none, and a search over it still ranks as the plain scan.
  CatalogIndex index(nullptr);
  const auto rebuild = [&](std::size_t n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<std::string> titles;
    wait(index.rebuildFrom(std::string("acc"), listOf(n, rng, titles), nullptr, nullptr, OrdemDasCategorias::recomendada,
                           OrdemDasCategorias::recomendada, OrdemDasCategorias::recomendada));
  };
  rebuild(3000);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return IndexAccess::searchIndexed(index); }));
  const std::shared_ptr<const CatalogIndex::Build> replaced = index.snapshot();
  rebuild(2000);
  CatalogIndex::indexForSearch(*replaced);
  {
    std::lock_guard lock(replaced->search->mutex);
    EXPECT_EQ(replaced->search->postings, nullptr);
  }
  const CatalogSearchResult found = CatalogIndex::searchIn(*replaced, "matrix");
  EXPECT_EQ(rowsOf(found.movies), referenceRanking(replaced->kinds[0].items, "matrix"));
  EXPECT_FALSE(found.movies.empty());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return IndexAccess::searchIndexed(index); }));
}

}  // namespace
}  // namespace narvo::catalogue
