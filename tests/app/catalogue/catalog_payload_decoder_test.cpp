/*
 * Checks how a server's reply text turns into catalogue rows. The plain tests call the steps one
 * by one: decoding and repairing the text, taking the list out of its wrapper, and giving each row
 * its category name. The fixture tests run those steps together through the reply parsers, whose
 * first rows come back as the result while later chunks reach a callback on the main loop. Those
 * tests therefore have to keep the loop turning before they count chunks. Host stands in for the
 * provider and records the account marks and category names it is given.
 */
#include "app/catalogue/catalog_payload_decoder.hpp"

#include <gtest/gtest.h>

#include "app/catalogue/catalog_load_exception.hpp"
#include "app/catalogue/catalogue_payload.hpp"
#include "app/catalogue/catalogue_provider_hooks.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/fake_xtream_server.hpp"

namespace narvo::catalogue {
namespace {

using core::CatalogueRows;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using ::narvo::test::BodyDamage;
using ::narvo::test::FakeXtreamServer;

// Gives any field a comparable text: text as it is, an integer in decimal, and any other kind as
// its number in angle brackets, so that a null or real value fails a comparison visibly instead of
// throwing.
std::string text(const CatalogueRows& rows, std::size_t i, const char* key) {
  auto v = rows[i].get(key);
  if (auto t = v.asText()) return std::string(*t);
  if (auto n = v.asInt()) return std::to_string(*n);
  return "<" + std::to_string(static_cast<int>(v.kind())) + ">";
}

// Rows count from 1 and their category_id is the text of i % 3, so row 1 belongs to "1", row 2 to
// "2" and row 3 to "0". Tests that give a map with only some of these ids count on that.
std::string numList(int count) {
  std::string list = "[";
  for (int i = 1; i <= count; ++i)
    list += std::string(i > 1 ? "," : "") + "{\"num\":" + std::to_string(i) + ",\"name\":\"Filme " + std::to_string(i) +
            "\",\"category_id\":\"" + std::to_string(i % 3) + "\"}";
  return list + "]";
}

TEST(DecodeCatalogPayload, RepairsWhatServersSend) {
  struct Case {
    const char* what;
    // The NUL case passes its length, 15, because a plain literal would end at the NUL. The cut
    // case keeps 20 characters from the start of record 10, which ends inside its name: that
    // object never closes, and nine whole ones remain.
    std::string payload;
    // In the last case A and B are whole, C lacks a comma between two fields and is dropped, and D
    // only has a trailing comma and is repaired, which makes three.
    std::size_t rows;
    std::string firstName;
  } cases[] = {
      {"clean", R"([{"name":"A"},{"name":"B"}])", 2, "A"},
      {"byte-order mark and blanks", "\xEF\xBB\xBF \n[{\"name\":\"A\"}]\t ", 1, "A"},
      {"JSON in a string", R"("[{\"name\":\"A\"},{\"name\":\"B\"}]")", 2, "A"},
      {"HTML around", "<html><pre>[{\"name\":\"A\"}]</pre></html>", 1, "A"},
      {"raw line break and tab", "[{\"name\":\"A\nB\tC\"}]", 1, "A\nB\tC"},
      {"trailing commas", "[{\"name\":\"A\",},\n]", 1, "A"},
      {"trailing comma text kept", R"([{"name":"x,]"},])", 1, "x,]"},
      {"lone backslash kept", R"([{"name":"C:\ Filmes"}])", 1, "C:\\ Filmes"},
      {"NUL bytes", std::string("[{\"name\":\"A\"}\0]", 15), 1, "A"},
      {"cut inside the 10th record", numList(12).substr(0, numList(12).find("{\"num\":10") + 20), 9, "Filme 1"},
      {"objects recovered by braces", R"(oops {"name":"A"} {"name":"B"} {"name":"C" "x":1} {"name":"D",})", 3, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CataloguePayload payload = decodeCatalogPayload(c.payload, "catálogo de filmes");
    ASSERT_TRUE(payload.isRows());
    ASSERT_EQ(payload.rows->size(), c.rows);
    EXPECT_EQ(text(*payload.rows, 0, "name"), c.firstName);
  }
}

// The label given to the decoder decides whether whole records may be saved from a cut list. The
// same cut text that gives nine rows under "catálogo de filmes" must throw under "categorias de
// filmes".
TEST(DecodeCatalogPayload, RecoveryOnlyForListsAndNullIsAnError) {
  std::string cut = numList(12).substr(0, numList(12).find("{\"num\":10") + 20);
  EXPECT_THROW(decodeCatalogPayload(cut, "categorias de filmes"), core::FormatError);
  // Written out as a try block because the message is checked too; FAIL catches the case where
  // null is accepted and nothing is thrown.
  try {
    decodeCatalogPayload(" null ", "catálogo de filmes");
    FAIL();
  } catch (const core::FormatError& e) {
    EXPECT_STREQ(e.what(), "Invalid JSON");
  }
  EXPECT_THROW(decodeCatalogPayload("<html>busy</html>", "catálogo de filmes"), core::FormatError);
  // A well-formed object is not an error at this stage. It comes back as a payload without rows,
  // and payloadLoginProblem then reads the refused login from it.
  CataloguePayload object = decodeCatalogPayload(R"({"user_info":{"auth":0}})", "catálogo de filmes");
  EXPECT_FALSE(object.isRows());
  EXPECT_EQ(payloadLoginProblem(object), "Auth Failed");
}

// Every damage the fake server can do to a real-shaped list comes back as the clean rows.
TEST(DecodeCatalogPayload, TheFakeServersDamagedLists) {
  FakeXtreamServer server;
  std::string clean = server.actionBody("get_vod_streams");
  RowsPtr expected = decodeCatalogPayload(clean, "catálogo de filmes").rows;
  // Fixes the size of the clean list first; two lists that were both empty would agree in every
  // comparison below.
  ASSERT_EQ(expected->size(), 120u);
  for (BodyDamage damage : {BodyDamage::bom, BodyDamage::jsonInString, BodyDamage::htmlAround,
                            BodyDamage::trailingCommas, BodyDamage::rawControlChars}) {
    SCOPED_TRACE(static_cast<int>(damage));
    RowsPtr rows = decodeCatalogPayload(FakeXtreamServer::damage(clean, damage), "catálogo de filmes").rows;
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), expected->size());
    for (std::size_t i = 0; i < rows->size(); ++i)
      ASSERT_EQ(text(*rows, i, "stream_id"), text(*expected, i, "stream_id"));
  }
  // This damage loses records for good, so the result is compared with known rows and not with the
  // clean list.
  RowsPtr damaged =
      decodeCatalogPayload(FakeXtreamServer::damage(clean, BodyDamage::damagedRecords), "catálogo de filmes").rows;
  ASSERT_EQ(damaged->size(), 10u);  // nine whole records and the one glued to the fifth
  EXPECT_EQ(text(*damaged, 5, "name"), "Registro colado");
  EXPECT_EQ(text(*damaged, 9, "num"), "9");
}

TEST(DecodeUtf8Lenient, MalformedBytesBecomeReplacements) {
  // The valid two-byte ç stays, while 0xFF and the 0xC3 without its second byte become one
  // replacement character each, and the b after it survives. The literal is split before b because
  // b would otherwise be read as part of the hex escape.
  EXPECT_EQ(decodeUtf8Lenient("a\xC3\xA7\xFF\xC3" "b"), "a\xC3\xA7\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  XtreamResponse reply;
  reply.body = "[\"\xE9\"]";  // Latin-1 where UTF-8 was due
  EXPECT_EQ(decodeResponseBody(reply), "[\"\xEF\xBF\xBD\"]");
}

TEST(CategoryReplies, ShapesAndNames) {
  auto categories = [](const std::string& json) {
    return extractCategoryRows(decodeCatalogPayload(json, "categorias de filmes"));
  };
  auto wrapped = categories(R"({"data":[{"category_id":"1","category_name":"Ação"}]})");
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(categoryNameMap(*wrapped), (CategoryMap{{"1", "Ação"}}));
  // An object that maps ids to names serves as a category list as well. The entry "x":5 gives no
  // category.
  auto byId = categories(R"({"7":"Drama","3":"Comédia","x":5})");
  EXPECT_EQ(categoryNameMap(*byId), (CategoryMap{{"7", "Drama"}, {"3", "Comédia"}}));
  EXPECT_EQ(categories("{}")->size(), 0u);
  // A reply of the wrong shape gives a null pointer, which callers must tell apart from the empty
  // list that "{}" gives.
  EXPECT_FALSE(categories("42"));
  // Row by row: a null name becomes "Sem Categoria", an empty or missing id drops the row, and of
  // the two rows with id 5 the later one wins, so its name is "A".
  auto map = categoryNameMap(*categories(
      R"([{"category_id":2,"category_name":null},{"category_id":"","category_name":"x"},{"category_name":"y"},)"
      R"({"category_id":"5","category_name":"B"},{"category_id":"5","category_name":"A"},{"category_id":3.0,"category_name":7}])"));
  // Ids and names in the text form the account replies use too: 3.0 is "3", 7 is "7".
  EXPECT_EQ(map, (CategoryMap{{"2", "Sem Categoria"}, {"3", "7"}, {"5", "A"}}));
  // The two "b" entries merge into one, and "Á" comes after "b": the order is not the accent-blind
  // one a reader might expect.
  EXPECT_EQ(sortedCategoryNames({{"1", "b"}, {"2", "Á"}, {"3", "a"}, {"4", "b"}}),
            (std::vector<std::string>{"a", "b", "Á"}));
  EXPECT_THROW(categoryNameMap(EncodableList{EncodableValue(1)}), core::FormatError);
}

TEST(ListReplies, UnwrapAndAttachNames) {
  auto unwrap = [](const std::string& json) { return unwrapCatalogList(decodeCatalogPayload(json, "catálogo de x")); };
  // Three shapes give a list here: a wrapper key such as "movies", an object keyed by numbers
  // whose values are the rows, and the empty object. An object with a plain value, or a bare text,
  // gives null.
  EXPECT_EQ(unwrap(R"({"movies":[{"a":1},{"a":2}]})")->size(), 2u);
  EXPECT_EQ(unwrap(R"({"10":{"a":1},"11":{"a":2}})")->size(), 2u);
  EXPECT_EQ(unwrap("{}")->size(), 0u);
  EXPECT_FALSE(unwrap(R"({"a":1})"));
  EXPECT_FALSE(unwrap("\"text\""));
  // Once a list has been found, an entry that is no object is an error for the whole list; it is
  // not skipped.
  EXPECT_THROW(unwrap(R"({"data":[{"a":1},2]})"), core::FormatError);

  CatalogueRows rows = core::parseCatalogueRows(
      R"([{"category_id":"1","category_name":"do servidor","n":1},{"category_id":12},{"category_id":"9"},{"n":4},{"category_id":12.0}])");
  // The map's name replaces the one the server sent. Id 9 is not in the map and row 3 has no id at
  // all, and both get "Sem Categoria".
  CatalogueRows named = attachCategoryNames(rows, {{"1", "Ação"}, {"12", "Doze"}});
  ASSERT_EQ(named.size(), 5u);
  EXPECT_EQ(text(named, 4, "category_name"), "Doze");  // a real id matches as the map's keys are made
  EXPECT_EQ(text(named, 0, "category_name"), "Ação");
  EXPECT_EQ(named[0].keyAt(1), core::internRowKey("category_name"));  // in the place the server gave it
  EXPECT_EQ(text(named, 0, "n"), "1");
  EXPECT_EQ(text(named, 1, "category_name"), "Doze");
  EXPECT_EQ(text(named, 2, "category_name"), "Sem Categoria");
  EXPECT_EQ(text(named, 3, "category_name"), "Sem Categoria");
}

TEST(BuildCatalogRows, ItemsOrBody) {
  auto map = std::make_shared<const CategoryMap>(CategoryMap{{"1", "Um"}});
  // With no decoded items given, the builder reads the rows from the body text; 0 and SIZE_MAX ask
  // for all of them.
  EXPECT_EQ(buildCatalogRows({nullptr, 0, SIZE_MAX, R"([{"category_id":"1"}])", map}).size(), 1u);
  // A body that is valid JSON but holds no list gives zero rows here and does not throw, unlike
  // the two bodies below.
  EXPECT_EQ(buildCatalogRows({nullptr, 0, SIZE_MAX, R"({"a":1})", map}).size(), 0u);
  EXPECT_THROW(buildCatalogRows({nullptr, 0, SIZE_MAX, R"([{"a":1},3])", map}), core::FormatError);
  EXPECT_THROW(buildCatalogRows({nullptr, 0, SIZE_MAX, R"([{"a":1},])", map}), core::FormatError);  // plain JSON
}

// Kept as the catalogue has always done it: the names come from the first 5000 rows only, so a
// category that only appears after them gets no name in the list of names.
TEST(CategoryNames, OnlyTheFirst5000RowsCount) {
  core::CatalogueRowsBuilder b;
  core::RowKey name = core::internRowKey("category_name");
  for (int i = 0; i < 5001; ++i) {
    b.beginRow();
    // Row index 5000 is the first one past the limit and the only one named "Tardia", so a limit
    // set one row too high would show up in the result.
    if (i < 5000) b.addText(name, i % 2 ? "Drama" : "Ação");
    else b.addText(name, "Tardia");
    b.endRow();
  }
  b.beginRow();
  b.endRow();
  CatalogueRows rows = std::move(b).finish();
  EXPECT_EQ(categoryNamesOfRows(rows), (std::vector<std::string>{"Ação", "Drama"}));
}

// Holds "acc1" as the active account throughout. Marks and names are kept in the order of the
// calls, so a test can check both that a call came and that none did.
struct Host : CatalogueProviderHooks {
  std::optional<std::string> active = "acc1";
  std::vector<std::optional<std::string>> marked;
  std::vector<std::pair<std::string, std::vector<std::string>>> names;
  std::optional<std::string> activeAccountId() const override { return active; }
  core::Task<void> markActiveAccountProblem(std::optional<std::string> status, std::optional<std::string>) override {
    marked.push_back(status);
    co_return;
  }
  void setCategoryNames(std::string kind, std::vector<std::string> list) override {
    names.emplace_back(std::move(kind), std::move(list));
  }
};

class CatalogParsing : public core::test::AsyncTest {};

TEST_F(CatalogParsing, LoginProblemsFlagTheActiveAccountAndAreNotRetried) {
  Host host;
  struct Case {
    std::string body, account;
    std::size_t marks;
  } cases[] = {{R"({"user_info":{"auth":0}})", "acc1", 1},
               {R"({"error":"Account banned"})", "acc1", 1},
               {R"({"user_info":{"auth":0}})", "other", 0}};
  for (const auto& c : cases) {
    // Cleared for each case, so the count belongs to that case alone. The third reply is for
    // account "other" while "acc1" is active: it fails in the same way but must mark nobody.
    host.marked.clear();
    try {
      wait(parseCategoriesReply(c.body, "filmes", "movies", c.account, &host));
      FAIL();
    } catch (const CatalogLoadException& e) {
      EXPECT_EQ(e.message(), "Conta inválida ao carregar filmes.");
      EXPECT_FALSE(e.retryable());
    }
    EXPECT_EQ(host.marked.size(), c.marks);
  }
  EXPECT_EQ(host.marked.size(), 0u);
  try {
    wait(parseCategoriesReply("42", "filmes", "movies", "acc1", &host));
    FAIL();
  } catch (const CatalogLoadException& e) {
    EXPECT_EQ(e.message(), "Resposta inesperada ao carregar categorias de filmes.");
    // An unexpected shape may be a passing fault of the server, so it stays retryable, while a
    // refused login above does not.
    EXPECT_TRUE(e.retryable());
  }
  try {
    wait(parseCatalogResponse("\"x\"", nullptr, "filmes", "movies", {}, "acc1", nullptr, buildCatalogRows, &host));
    FAIL();
  } catch (const CatalogLoadException& e) {
    EXPECT_EQ(e.message(), "Resposta inesperada ao carregar filmes.");
  }
  EXPECT_THROW(wait(parseWholeCatalog(R"({"user_info":{"auth":"0"}})", "canais", "live", {}, "acc1", &host)),
               CatalogLoadException);
  // The list was empty after the loop, so this single mark comes from parseWholeCatalog, where
  // auth is the text "0". The two unexpected replies before it left no mark.
  EXPECT_EQ(host.marked, (std::vector<std::optional<std::string>>{"Auth Failed"}));
  setCategoryNames(host, CatalogueRows(), "movies");
  EXPECT_TRUE(host.names.empty());  // nothing at all for an empty list
}

// The first 1000 rows at once, the rest in chunks of 1000, just below and above the sizes.
TEST_F(CatalogParsing, ChunksAroundTheSizes) {
  struct Case {
    int rows;
    std::size_t first;
    // Sizes of the chunks that follow the result. For 2500 rows the result holds 1000 and the
    // callback then gets 1000 and 500; for 1000 rows the result is complete and the callback is
    // not called.
    std::vector<std::size_t> chunks;
  } cases[] = {{999, 999, {}},           {1000, 1000, {}},     {1001, 1000, {1}},
               {2000, 1000, {1000}},     {2001, 1000, {1000, 1}}, {2500, 1000, {1000, 500}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    std::vector<std::size_t> chunks;
    std::vector<bool> lasts;
    std::size_t seen = 0;
    std::string firstIdOfLastChunk;
    // Captures locals by reference, so the loop body must not end before the last delivery; the
    // main loop runs below see to that.
    ChunkCallback onChunk = [&](RowsPtr chunk, bool last) {
      chunks.push_back(chunk->size());
      lasts.push_back(last);
      firstIdOfLastChunk = text(*chunk, 0, "num");
      seen += chunk->size();
    };
    // Above 30,000 bytes: decoded on a worker.
    CatalogParseResult result = wait(parseCatalogResponse(numList(c.rows), nullptr, "filmes", "movies",
                                                          {{"1", "Um"}}, "acc1", onChunk, buildCatalogRows, nullptr));
    EXPECT_EQ(result.rows->size(), c.first);
    EXPECT_EQ(result.complete, c.chunks.empty());
    EXPECT_EQ(text(*result.rows, 0, "category_name"), "Um");
    narvo::test::runMainLoopUntil([&] { return chunks.size() == c.chunks.size(); }, std::chrono::seconds(10));
    // Runs the loop a little longer after the expected count is reached, so that a chunk too many
    // would still arrive and fail the comparison.
    narvo::test::runMainLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(chunks, c.chunks);
    if (!c.chunks.empty()) {
      EXPECT_EQ(lasts.back(), true);
      EXPECT_EQ(std::count(lasts.begin(), lasts.end(), true), 1);
      // With 1000 rows in the result, chunk k starts at num 1001 + 1000 * (k - 1). For 2500 rows
      // the last of two chunks starts at 2001.
      EXPECT_EQ(firstIdOfLastChunk, std::to_string(1001 + 1000 * (c.chunks.size() - 1)));
    }
  }
}

TEST_F(CatalogParsing, AFailingChunkStopsTheDelivery) {
  std::vector<std::size_t> chunks;
  std::vector<std::string> failures;
  // Of 4500 rows, 0 to 999 are the result and 1000 to 1999 the first chunk. The chunk that begins
  // at 2000 throws, so one chunk arrives, one failure is reported and the rows from 3000 on are
  // never delivered.
  RowBuilder failsLate = [](const RowBuilderInput& in) {
    if (in.begin >= 2000) throw core::FormatError("catalogue row is not an object");
    return buildCatalogRows(in);
  };
  auto result = wait(parseCatalogResponse(
      numList(4500), [&](std::exception_ptr e) { failures.push_back(core::exceptionText(e)); }, "filmes", "movies",
      {}, "acc1", [&](RowsPtr chunk, bool) { chunks.push_back(chunk->size()); }, failsLate, nullptr));
  EXPECT_FALSE(result.complete);
  narvo::test::runMainLoopUntil([&] { return !failures.empty(); }, std::chrono::seconds(10));
  narvo::test::runMainLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(chunks, (std::vector<std::size_t>{1000}));
  EXPECT_EQ(failures.size(), 1u);

  // A list item that is no object fails the step itself.
  EXPECT_THROW(wait(parseCatalogResponse(R"([{"a":1},2])", nullptr, "filmes", "movies", {}, "acc1", nullptr,
                                         buildCatalogRows, nullptr)),
               core::FormatError);
}

// Rows of about 1 KB, so that a list of 20,000 is decoded in several parts.
std::string longList(int count) {
  // The names hold a comma and a bracket inside quotes, so a search for places to cut the text
  // meets list characters that do not belong to the list.
  std::string list = "[";
  for (int i = 1; i <= count; ++i)
    list += std::string(i > 1 ? ",\n" : "") + "{\"num\":" + std::to_string(i) + ",\"name\":\"Filme, [" +
            std::to_string(i) + "]\",\"category_id\":" + std::to_string(i % 3) + ",\"plot\":\"" +
            std::string(1000, 'p') + "\"}";
  return list + "]";
}

// Collects one whole delivery: the result's rows first, then the chunks in the order they came.
// The flag last says that the end of the list has been reached.
struct Delivered {
  std::vector<RowsPtr> lists;
  bool last = false;
  std::size_t rows() const {
    std::size_t n = 0;
    for (const auto& l : lists) n += l->size();
    return n;
  }
};

class PaddedParsing : public core::test::AsyncTest {
 protected:
  Delivered parseBytes(std::string_view body, CategoryMap map);
};

Delivered PaddedParsing::parseBytes(std::string_view body, CategoryMap map) {
  Delivered out;
  ChunkCallback onChunk = [&out](RowsPtr chunk, bool last) {
    out.lists.push_back(std::move(chunk));
    out.last = last;
  };
  auto bytes = std::make_shared<core::PaddedBytes>(body);
  CatalogParseResult result = wait(
      parseCatalogResponse(bytes, nullptr, "filmes", "movies", std::move(map), "acc1", onChunk, buildCatalogRows, nullptr));
  out.lists.insert(out.lists.begin(), result.rows);
  // A complete result is followed by no callback, so the flag is set by hand; otherwise the wait
  // below would run until its 30 seconds were over.
  if (result.complete) out.last = true;
  narvo::test::runMainLoopUntil([&] { return out.last; }, std::chrono::seconds(30));
  return out;
}

// A padded body is decoded in place part by part; the chunks come out as from the text, in
// order across the parts' edges, with their names.
TEST_F(PaddedParsing, GivesTheSameChunksAsTheText) {
  const int count = 20000;
  std::string body = longList(count);
  // Guards the premise of the test: a body that is too small might not be decoded in parts at all.
  ASSERT_GT(body.size(), 16u << 20);
  Delivered out = parseBytes(body, {{"1", "Um"}, {"2", "Dois"}});
  ASSERT_EQ(out.rows(), static_cast<std::size_t>(count));
  std::size_t num = 1;
  for (const auto& list : out.lists) {
    EXPECT_EQ(list->size(), 1000u);
    for (std::size_t i = 0; i < list->size(); ++i, ++num) {
      ASSERT_EQ(text(*list, i, "num"), std::to_string(num));
      // The map has no entry for "0", so every third row, beginning with num 3, gets the fallback
      // name.
      ASSERT_EQ(text(*list, i, "category_name"), num % 3 == 1 ? "Um" : num % 3 == 2 ? "Dois" : "Sem Categoria");
    }
  }
  // List 7, row 5 is row 7005 counted from zero, and num counts from 1, hence 7006.
  EXPECT_EQ(text(*out.lists[7], 5, "name"), "Filme, [7006]");

  // The whole-list form of the same body.
  auto bytes = std::make_shared<core::PaddedBytes>(body);
  CatalogParseResult whole = wait(parseWholeCatalog(bytes, "canais", "live", {{"1", "Um"}}, "acc1", nullptr));
  ASSERT_EQ(whole.rows->size(), static_cast<std::size_t>(count));
  EXPECT_EQ(text(*whole.rows, count - 1, "num"), std::to_string(count));
  EXPECT_EQ(text(*whole.rows, 0, "category_name"), "Um");
}

// What is not clean JSON keeps the tolerant way on the untouched body.
TEST_F(PaddedParsing, ABodyThatIsNotCleanIsRepaired) {
  std::string trailing = longList(20000);
  // Puts a comma before the first closing brace past the middle, which leaves a single row with a
  // trailing comma far from both ends.
  trailing.insert(trailing.find("}", trailing.size() / 2), ",");
  std::string latin1 = numList(1500);
  // Overwrites the F with a byte that opens a two-byte character, but the i after it cannot
  // complete one. The length stays the same.
  latin1.replace(latin1.find("Filme 700"), 1, "\xC9");  // not UTF-8
  const std::pair<std::string, std::size_t> cases[] = {
      {trailing, 20000}, {"\xEF\xBB\xBF" + numList(1500), 1500}, {latin1, 1500}, {"  " + numList(10) + " \n", 10}};
  for (const auto& [body, rows] : cases) {
    SCOPED_TRACE(body.substr(0, 20));
    EXPECT_EQ(parseBytes(body, {}).rows(), rows);
  }
  // A list item that is no object fails as it does from the text.
  auto bytes = std::make_shared<core::PaddedBytes>(std::string_view(R"([{"a":1},2])"));
  EXPECT_THROW(wait(parseCatalogResponse(bytes, nullptr, "filmes", "movies", {}, "acc1", nullptr, buildCatalogRows, nullptr)),
               core::FormatError);
}

TEST_F(CatalogParsing, ForEachInChunksPausesBetweenChunks) {
  std::vector<std::size_t> seen;
  std::size_t count = 5;
  auto start = std::chrono::steady_clock::now();
  // Chunks of 3 visit 0 to 2, 3 to 5 and then 6, since the count has grown to 7 by then. Three
  // chunks have two pauses between them, hence at least 2 ms.
  wait(forEachInChunks([&] { return count; }, [&](std::size_t i) {
    seen.push_back(i);
    if (i == 0) count = 7;  // the length is read again before every chunk
  }, 3));
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace narvo::catalogue
