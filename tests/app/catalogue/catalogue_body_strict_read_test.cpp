// A list body is read strictly first, with simdjson's checks as the only validation; what that
// read refuses must still come out exactly as the tolerant decoder has always made it.
#include <gtest/gtest.h>

#include <glib.h>

#include "app/catalogue/catalogue_list_delivery.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/json_repair.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/platform/utf8.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::catalogue {
namespace {

using core::CatalogueRows;

// Rows of about 600 bytes: 40,000 of them are read window by window.
std::string strictReadList(int count) {
  std::string out = "[";
  for (int i = 1; i <= count; ++i)
    out += std::string(i > 1 ? "," : "") + "{\"num\":" + std::to_string(i) + ",\"name\":\"Filme " +
           std::to_string(i) + " \\u00e9\",\"category_id\":\"" + std::to_string(i % 3) + "\",\"ids\":[" +
           std::to_string(i % 4) + "],\"plot\":\"" + std::string(500, 'p') + "\"}";
  return out + "]";
}

// Each damage at a quarter, the middle and near the end of the list.
std::string damagedAt(std::string body, double where, std::string_view what, std::string_view with) {
  std::size_t at = body.find(what, static_cast<std::size_t>(body.size() * where));
  return body.replace(at, what.size(), with);
}

// The rows as the decoder made them before the strict read came first: the UTF-8 checked,
// then the JSON, and the tolerant decoder for what either refused.
std::vector<engine::EncodableValue> decodedBefore(const std::string& body, const CategoryMap& map) {
  const std::string label = "catálogo de filmes";
  RowsPtr rows;
  if (!core::isWellFormedUtf8(body)) rows = unwrapCatalogList(decodeCatalogPayload(decodeUtf8Lenient(body), label));
  else if (jsonErrorOffset(body)) rows = unwrapCatalogList(decodeCatalogPayload(body, label));
  else rows = std::make_shared<const CatalogueRows>(core::parseCatalogueRows(body));
  CatalogueRows named = attachCategoryNames(*rows, map);
  std::vector<engine::EncodableValue> out;
  for (std::size_t i = 0; i < named.size(); ++i) out.push_back(named[i].toEncodable());
  return out;
}

class StrictRead : public core::test::AsyncTest {
 protected:
  std::vector<engine::EncodableValue> now(const std::string& body, const CategoryMap& map) {
    std::vector<RowsPtr> lists;
    bool last = false;
    ChunkCallback onChunk = [&](RowsPtr chunk, bool isLast) {
      lists.push_back(std::move(chunk));
      last = isLast;
    };
    auto bytes = std::make_shared<core::PaddedBytes>(body);
    CatalogParseResult result =
        wait(parseCatalogResponse(bytes, nullptr, "filmes", "movies", map, "acc1", onChunk, buildCatalogRows, nullptr));
    lists.insert(lists.begin(), result.rows);
    if (result.complete) last = true;
    narvo::test::runMainLoopUntil([&] { return last; }, std::chrono::seconds(60));
    std::vector<engine::EncodableValue> out;
    for (const auto& l : lists)
      for (std::size_t i = 0; i < l->size(); ++i) out.push_back((*l)[i].toEncodable());
    return out;
  }
};

TEST_F(StrictRead, BadBytesSurrogatesAndTrailingCommasDecodeAsBefore) {
  const CategoryMap map{{"1", "Um"}, {"2", "Dois"}};
  for (int count : {900, 40000}) {
    const std::string body = strictReadList(count);
    for (double where : {0.4, 0.97}) {
      const std::pair<const char*, std::string> cases[] = {
          {"bad UTF-8 byte", damagedAt(body, where, "Filme", "Fi\xE9lme")},
          {"lone surrogate", damagedAt(body, where, "\\u00e9", "\\ud83d")},
          {"lone low surrogate", damagedAt(body, where, "\\u00e9", "\\udc00x")},
          {"trailing comma in a row", damagedAt(body, where, "\"}", "\",}")},
          {"trailing comma in a list", damagedAt(body, where, "],\"plot", ",],\"plot")},
      };
      for (const auto& [what, text] : cases) {
        SCOPED_TRACE(std::string(what) + " at " + std::to_string(where) + " of " + std::to_string(count));
        auto expected = decodedBefore(text, map);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(now(text, map), expected);
      }
    }
    // At the very end of the list.
    std::string trailing = body;
    trailing.insert(trailing.size() - 1, ",");
    SCOPED_TRACE("trailing comma at the end of " + std::to_string(count));
    EXPECT_EQ(now(trailing, map), decodedBefore(trailing, map));
    EXPECT_EQ(now(body, map), decodedBefore(body, map));
  }
}

// A list still being decoded: the first 1000 rows come as soon as more than 1000 have arrived,
// before the decoding has ended; a chunk that ends at the last row arrived waits until it is known
// whether more follow, so that only the one that ends the list is marked last.
TEST_F(StrictRead, AStreamedListHandsTheFirstRowsOverBeforeItsDecodingEnds) {
  const CategoryMap map{{"1", "Um"}, {"2", "Dois"}};
  auto rowsOf = [](int from, int count) {
    std::string json = "[";
    for (int i = from; i < from + count; ++i)
      json += std::string(i > from ? "," : "") + "{\"num\":" + std::to_string(i) + ",\"category_id\":\"" +
              std::to_string(i % 3) + "\"}";
    return std::make_shared<const CatalogueRows>(core::parseCatalogueRows(std::string_view(json + "]")));
  };
  auto feed = std::make_shared<detail::ListFeed>();
  std::vector<std::pair<RowsPtr, bool>> chunks;
  ChunkCallback onChunk = [&](RowsPtr chunk, bool isLast) { chunks.emplace_back(std::move(chunk), isLast); };
  detail::ListFeed::push(feed, rowsOf(0, 700));
  detail::ListFeed::push(feed, rowsOf(700, 700));
  CatalogParseResult first = wait(detail::deliverStreamedList(feed, map, onChunk, buildCatalogRows, nullptr));
  EXPECT_FALSE(first.complete);
  ASSERT_EQ(first.rows->size(), kFirstRows);
  EXPECT_EQ((*first.rows)[1].get("category_name").asText(), "Um");
  EXPECT_EQ((*first.rows)[999].get("num").asInt(), 999);
  auto drain = [] {
    for (int i = 0; i < 50; ++i)
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
  };
  drain();
  EXPECT_TRUE(chunks.empty()) << "400 rows wait for more";

  detail::ListFeed::push(feed, rowsOf(1400, 1000));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !chunks.empty(); }));
  drain();
  ASSERT_EQ(chunks.size(), 1u) << "the rows after the chunk wait for the end";
  EXPECT_FALSE(chunks[0].second);
  EXPECT_EQ(chunks[0].first->size(), kChunkRows);

  detail::ListFeed::finish(feed);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return chunks.size() == 2; }));
  EXPECT_TRUE(chunks[1].second);
  ASSERT_EQ(chunks[1].first->size(), 400u);
  EXPECT_EQ((*chunks[1].first)[399].get("num").asInt(), 2399);
  EXPECT_EQ((*chunks[1].first)[399].get("category_name").asText(), "Dois");
  EXPECT_EQ((*chunks[1].first)[398].get("category_name").asText(), "Um");
}

// The rows of the catalogue's own builder are named while they are decoded, not copied: every
// field is kept in its place, "category_name" takes the place of the first one the server sent
// (the others go) or comes last, by the text form of the last "category_id". Strings and nested
// values holding "},{" put cuts of the windows in the wrong place, which the strict read finds.
TEST_F(StrictRead, RowsNamedWhileDecodedKeepEveryFieldInItsPlace) {
  const CategoryMap map{{"1", "Um"}, {"2", "Dois"}, {"true", "Verdade"}};
  const char* shapes[] = {
      R"("category_name":"do servidor","num":%,"category_id":"1")",
      R"("category_name":"a","x":%,"category_name":"b","category_id":2)",
      R"("num":%,"category_id":2.0,"n":"},{\"x\":1}")",
      R"("category_id":"1","num":%,"category_id":"2","v":[{"a":1},{"b":[{"c":2},{}]}])",
      R"("category_id":null,"num":%,"category_name":null)",
      R"("num":%,"category_id":"77")",
      R"("num":%)",
      R"("category_id":true,"num":%,"o":{"p":"},{"})",
  };
  std::string body = "[";
  for (int i = 0; i < 40000; ++i) {
    std::string row = shapes[i % std::size(shapes)];
    row.replace(row.find('%'), 1, std::to_string(i));
    body += std::string(i ? "," : "") + "{" + row + ",\"plot\":\"" + std::string(500, 'p') + "\"}";
  }
  body += "]";
  const CatalogueRows expected = attachCategoryNames(core::parseCatalogueRows(body), map);
  std::vector<RowsPtr> lists;
  bool last = false;
  ChunkCallback onChunk = [&](RowsPtr chunk, bool isLast) {
    lists.push_back(std::move(chunk));
    last = isLast;
  };
  CatalogParseResult result = wait(parseCatalogResponse(std::make_shared<core::PaddedBytes>(body), nullptr, "filmes",
                                                        "movies", map, "acc1", onChunk, buildCatalogRows, nullptr));
  lists.insert(lists.begin(), result.rows);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return last; }, std::chrono::seconds(60)));
  auto fields = [](const CatalogueRows::Row& row) {
    std::vector<std::pair<std::string, engine::EncodableValue>> out;
    for (std::size_t f = 0; f < row.fieldCount(); ++f)
      out.emplace_back(std::string(core::rowKeyName(row.keyAt(f))), row.valueAt(f).toEncodable());
    return out;
  };
  std::size_t i = 0;
  for (const auto& list : lists)
    for (std::size_t r = 0; r < list->size(); ++r, ++i) {
      ASSERT_LT(i, expected.size());
      ASSERT_EQ(fields((*list)[r]), fields(expected[i])) << "row " << i;
    }
  EXPECT_EQ(i, expected.size());
  EXPECT_EQ(expected[0].get("category_name").asText(), "Um");
  EXPECT_EQ(expected[1].get("category_name").asText(), "Dois");
  EXPECT_EQ(expected[3].get("category_name").asText(), "Dois");
  EXPECT_EQ(expected[7].get("category_name").asText(), "Verdade");
  EXPECT_EQ(expected[5].get("category_name").asText(), kSemCategoria);
}

}  // namespace
}  // namespace narvo::catalogue
