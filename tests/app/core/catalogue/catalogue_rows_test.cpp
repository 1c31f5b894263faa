/*
 * Checks the path of catalogue data from JSON text to rows and back, along with the cache file
 * names and keys it is stored under. Text goes through parseCatalogueRows into CatalogueRows,
 * values are read by interned key and typed accessor, and encodeRows turns the rows into text
 * again for comparison. General JSON values have their own parser and encoder, held to the same
 * strict grammar. Rows can also be built from general values, appended through a builder that
 * takes over a list, or joined from shared parts without copying. The key tests cover escaping
 * into file names and the matching of keys to accounts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/core/cache/cache_keys.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/field_value.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "app/core/errors/format_error.hpp"

namespace narvo::core {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// Writes the rows as one JSON array, with a comma before each row but the first, so an empty list
// gives "[]". One writer serves all the rows.
std::string encodeRows(const CatalogueRows& rows) {
  std::string out = "[";
  RowJsonWriter writer;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    writer.appendRow(out, rows[i]);
  }
  return out + "]";
}

TEST(CatalogueRows, DecodesServerRowsAndWritesThemBackUnchanged) {
  // Field order, escapes, non-ASCII, nested values and every scalar kind survive a round trip.
  const std::string json =
      R"([{"num":1,"name":"O Poderoso Chef\u00e3o \"1972\"","stream_id":12345,"rating":"7.5",)"
      R"("rating_5based":3.75,"added":"1600000000","is_adult":false,"category_ids":[12,7],)"
      R"("info":{"a":null},"custom_sid":null,"tab":"a\tb\\c","emoji":"\ud83c\udfac","big":18446744073709551616},)"
      R"({"name":"Série","stream_id":-2,"x":1.0}])";
  CatalogueRows rows = parseCatalogueRows(json);
  ASSERT_EQ(rows.size(), 2u);

  RowKey name = internRowKey("name");
  RowKey streamId = internRowKey("stream_id");
  EXPECT_EQ(rows.value(0, name).asText(), "O Poderoso Chefão \"1972\"");
  EXPECT_EQ(rows.value(0, streamId).asInt(), 12345);
  EXPECT_EQ(rows.value(0, internRowKey("rating_5based")).asDouble(), 3.75);
  EXPECT_EQ(rows.value(0, internRowKey("is_adult")).asBool(), false);
  // A null field and a missing one are told apart: custom_sid is present and null here, while the
  // second row has no rating at all and reads as absent.
  EXPECT_TRUE(rows.value(0, internRowKey("custom_sid")).isNull());
  EXPECT_EQ(rows.value(0, internRowKey("category_ids")).json(), "[12,7]");
  EXPECT_EQ(rows.value(0, internRowKey("emoji")).asText(), "\xF0\x9F\x8E\xAC");
  EXPECT_EQ(rows.value(0, internRowKey("big")).kind(), FieldKind::real);
  EXPECT_TRUE(rows.value(1, internRowKey("rating")).isAbsent());
  // A reader asking for the wrong kind gets nothing rather than a conversion.
  EXPECT_EQ(rows.value(0, internRowKey("rating")).asDouble(), std::nullopt);
  EXPECT_EQ(rows.value(0, name).asInt(), std::nullopt);

  EXPECT_EQ(encodeRows(rows),
            R"([{"num":1,"name":"O Poderoso Chefão \"1972\"","stream_id":12345,"rating":"7.5",)"
            R"("rating_5based":3.75,"added":"1600000000","is_adult":false,"category_ids":[12,7],)"
            R"("info":{"a":null},"custom_sid":null,"tab":"a\tb\\c","emoji":"🎬","big":18446744073709552000.0},)"
            R"({"name":"Série","stream_id":-2,"x":1.0}])");
}

TEST(CatalogueRows, NestedValuesAreStoredCompactAndDecodeToGeneralValues) {
  CatalogueRows rows = parseCatalogueRows("[ { \"a\" : [ 1 , { \"b\" : \"x y\" } ] } ]");
  FieldValue a = rows.value(0, internRowKey("a"));
  // A nested value is kept as JSON text with the blanks between tokens dropped, but the blank
  // inside the string "x y" belongs to the data and stays.
  EXPECT_EQ(a.json(), R"([1,{"b":"x y"}])");
  EXPECT_EQ(a.toEncodable(), EncodableValue(EncodableList{1, EncodableMap{{"b", "x y"}}}));
}

TEST(CatalogueRows, DuplicateKeysLetTheLastOneWin) {
  CatalogueRows rows = parseCatalogueRows(R"([{"id":1,"id":2}])");
  EXPECT_EQ(rows.value(0, internRowKey("id")).asInt(), 2);
  // Both fields remain stored in the row; the last one wins only on lookup and when the row is
  // turned into a map. A field count may therefore exceed the number of distinct keys.
  EXPECT_EQ(rows[0].fieldCount(), 2u);
  EXPECT_EQ(rows[0].toEncodable(), EncodableValue(EncodableMap{{"id", 2}}));
}

TEST(CatalogueRows, RejectsWhatIsNoListOfObjects) {
  // A 1 followed by 400 zeros is 1e400, beyond the largest double of about 1.8e308, so falling
  // back to a double cannot save it.
  const std::string hugeInteger = "[{\"a\":1" + std::string(400, '0') + "}]";
  const std::string tooDeep = "[{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}]";
  for (const std::string& bad : std::vector<std::string>{
           R"({"a":1})", R"([{"a":1},2])", R"([{"a":1})", R"([{"a":"\x"}])", R"([{"a":1}] x)", "",
           // separators after a value are checked, not skipped by bracket depth
           R"([{"a":"b":"c":"d"]}])", R"([{"a":"b":], "z":3}])", R"([{"":"":]}])", R"([{"a":true:1}])",
           R"([{"a":null "b":1}])",
           // nested values are checked whole
           R"([{"":{"":null]}])", R"([{"a":["\udica"]}])", R"([{"a":[1,2 x y]}])", R"([{"a":{"b":1,}}])",
           // JSON's number grammar exactly, and only what a double holds
           R"([{"a":-}])", R"([{"a":-q}])", R"([{"a":[1,-]}])", R"([{"a":-nan}])", R"([{"a":-inf}])",
           R"([{"a":-infinity}])", hugeInteger, R"([{"a":00000000000000000000001}])", R"([{"a":01}])",
           R"([{"a":1.}])", R"([{"a":1e}])",
           // nesting that would overflow the stack
           tooDeep,
       }) {
    EXPECT_THROW(parseCatalogueRows(bad), FormatError) << bad;
  }
}

TEST(CatalogueRows, NumbersPastInt64BecomeDoubles) {
  // 2^64 is past int64 and becomes a double. -9223372036854775809 is one below the smallest int64
  // and rounds to -2^63. 1e-400 is too small for a double and reads as 0.0 instead of failing,
  // unlike a number that is too large. -0 has no fraction or exponent, so it stays an integer and
  // loses its sign.
  CatalogueRows rows =
      parseCatalogueRows(R"([{"u":18446744073709551616,"n":-9223372036854775809,"tiny":1e-400,"z":-0}])");
  EXPECT_EQ(rows.value(0, internRowKey("u")).asDouble(), 18446744073709551616.0);
  EXPECT_EQ(rows.value(0, internRowKey("n")).asDouble(), -9223372036854775808.0);
  EXPECT_EQ(rows.value(0, internRowKey("tiny")).asDouble(), 0.0);
  EXPECT_EQ(rows.value(0, internRowKey("z")).asInt(), 0);
}

TEST(JsonDecoding, GeneralValuesFollowTheGrammarExactly) {
  const std::string hugeInteger = "1" + std::string(400, '0');
  // One level past the limit: 257 nested arrays are refused, while the 256 tried below are
  // accepted.
  const std::string tooDeep = std::string(257, '[') + std::string(257, ']');
  // "1 2" and {"a":[1}]) start with a readable value, so the parser must also check that nothing
  // but blanks follows the value and that brackets close in order.
  for (const std::string& bad : std::vector<std::string>{"-", R"({"a":-q})", "[1,-]", "-nan", "-inf", "-infinity", "nan", hugeInteger,
                                "00000000000000000000001", R"({"a":"b":"c"})", R"(["\udica"])", "[1,2 x y]",
                                R"({"a":[1}])", "tru", "nul", "1 2", tooDeep}) {
    EXPECT_THROW(parseJsonValue(bad), FormatError) << bad;
  }
  EXPECT_EQ(parseJsonValue(R"({"a":[1,-2.5,true,null],"b":"\u00e9"})"),
            EncodableValue(EncodableMap{{"a", EncodableList{1, -2.5, true, nullptr}}, {"b", "é"}}));
  EXPECT_EQ(parseJsonValue("18446744073709551616"), EncodableValue(18446744073709551616.0));
  EXPECT_NO_THROW(parseJsonValue(std::string(256, '[') + std::string(256, ']')));
  // A lone surrogate reads as U+FFFD, as it does in a row's own text.
  EXPECT_EQ(parseJsonValue(R"(["\udc00x"])"), EncodableValue(EncodableList{"\uFFFDx"}));
}

// A reply body is read where it lies when its string has room for the padding: no field may be
// lost or read differently from the copied read, whatever the room after the text, and bad text
// still fails.
TEST(JsonDecoding, ATextReadInPlaceKeepsEveryField) {
  // The expected map serves inputs that list "last" and "big" in different orders, so field order
  // plays no part in the comparison.
  const EncodableValue row(EncodableMap{{"a\"b", "\u00e9\U0001F600"}, {"n", EncodableMap{{"x", EncodableList{}}}},
                                        {"last", 7}, {"big", 18446744073709551616.0}});
  struct Case {
    std::string text;
    EncodableValue value;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"a\"b":"\u00e9\ud83d\ude00","n":{"x":[]},"big":18446744073709551616,"last":7})", row},
           {"  \r\n[" + std::string(R"({"a\"b":"é😀","n":{"x":[ ]},"last":7,"big":18446744073709551616})") + "]\t",
            EncodableValue(EncodableList{row})},
           {R"({"k":1,"k":2})", EncodableValue(EncodableMap{{"k", 2}})},
           {R"([1,"",{}])", EncodableValue(EncodableList{1, "", EncodableMap{}})},
           {"\"scalar\"", EncodableValue("scalar")},
           {"\xEF\xBB\xBF {\"bom\":[true]}", EncodableValue(EncodableMap{{"bom", EncodableList{true}}})},
       }) {
    // Tries no spare room, one byte less than 64, exactly 64 and plenty. These are requests only:
    // reserve may give more than asked and shrink_to_fit may leave room, so the result must not
    // depend on the exact capacity.
    for (std::size_t room : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{4096}}) {
      std::string text = c.text;
      if (room) text.reserve(text.size() + room);
      else text.shrink_to_fit();
      EXPECT_EQ(parseJsonValueInPlace(text), c.value) << c.text << " with room " << room;
      EXPECT_EQ(text, c.text);
    }
  }
  // Taken by value on purpose: each literal becomes a string of its own that can be given 64 bytes
  // of spare room.
  for (std::string bad : {R"({"a":1} x)", R"({"a":1)", R"([1,2]])"}) {
    bad.reserve(bad.size() + 64);
    EXPECT_THROW(parseJsonValueInPlace(bad), FormatError) << bad;
  }
}

TEST(CatalogueRows, EncodableRoundTripAndBuilderAppend) {
  EncodableList list = {
      EncodableMap{{"name", "A"}, {"n", 1}, {"d", 2.5}, {"flag", true}, {"none", nullptr},
                   {"tags", EncodableList{"x", 2}}},
      EncodableMap{},
  };
  // The second map is empty and must still count as a row; dropping it would break the comparison
  // with the original list. An element that is no map is refused with an error.
  CatalogueRows rows = CatalogueRows::fromEncodable(list);
  EXPECT_EQ(rows.toEncodable(), list);
  EXPECT_THROW(CatalogueRows::fromEncodable(EncodableList{EncodableValue("not a map")}), FormatError);

  // Appending rows of another list to an existing one keeps both.
  CatalogueRows more = parseCatalogueRows(R"([{"name":"B"}])");
  // The builder takes over the list it is given, so it gets a clone here and rows still has its
  // two rows at the end.
  CatalogueRowsBuilder builder(rows.clone());
  builder.appendRow(more[0]);
  // finish() is called on an rvalue because it hands over the builder's rows; the builder should
  // not be used after that.
  CatalogueRows joined = std::move(builder).finish();
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined.value(2, internRowKey("name")).asText(), "B");
  EXPECT_EQ(joined.value(0, internRowKey("name")).asText(), "A");
  EXPECT_EQ(rows.size(), 2u);
}

TEST(CatalogueRows, JoinedListsShareTheirPartsAndReadAsOne) {
  // Joining works on shared pointers to const lists, which is what lets several joined lists hold
  // the same part.
  auto part = [](std::string_view json) { return std::make_shared<const CatalogueRows>(parseCatalogueRows(json)); };
  auto a = part(R"([{"n":0},{"n":1,"t":"x"}])");
  auto empty = part("[]");
  auto b = part(R"([{"n":2}])");
  auto c = part(R"([{"n":3},{"n":4}])");
  // A list grown chunk by chunk: each step joins the grown list with one more part.
  auto grown = std::make_shared<const CatalogueRows>(CatalogueRows::joined({a, empty, b}));
  // Joins an already joined list, which contributes its parts a and b, so nesting does not deepen
  // as a list grows.
  auto longer = std::make_shared<const CatalogueRows>(CatalogueRows::joined({grown, c}));

  EXPECT_EQ(grown->partCount(), 2u);  // the empty part is skipped
  EXPECT_EQ(longer->partCount(), 3u); // the grown list's parts, not the grown list itself
  EXPECT_EQ(a.use_count(), 3);        // shared by a, grown and longer: never copied
  ASSERT_EQ(longer->size(), 5u);
  RowKey n = internRowKey("n");
  // Each n equals its overall position: 0 and 1 come from a, 2 from b, 3 and 4 from c. A wrong
  // offset at a part's edge, or one shifted by the empty part, would show at once.
  for (std::size_t i = 0; i < longer->size(); ++i) EXPECT_EQ(longer->value(i, n).asInt(), std::int64_t(i)) << i;
  EXPECT_EQ(longer->value(1, internRowKey("t")).asText(), "x");
  // Index 5 is the first one past the five rows.
  EXPECT_THROW(longer->at(5), std::out_of_range);
  // Fields are summed over the parts: 3 in a, 1 in b and 2 in c.
  EXPECT_EQ(longer->fieldCount(), 6u);
  // The total is the parts' own memory and nothing for the joining. Since parts are shared, adding
  // up the figures of grown and longer would count a and b twice.
  EXPECT_EQ(longer->memoryBytes(), a->memoryBytes() + b->memoryBytes() + c->memoryBytes());
  EXPECT_EQ(encodeRows(*longer), R"([{"n":0},{"n":1,"t":"x"},{"n":2},{"n":3},{"n":4}])");

  // A copy, or a builder started from a joined list, holds the rows in one piece.
  CatalogueRows flat = longer->clone();
  // A part count of 0 marks a list that holds its rows itself, so a clone does not depend on the
  // parts it came from.
  EXPECT_EQ(flat.partCount(), 0u);
  EXPECT_EQ(encodeRows(flat), encodeRows(*longer));
  CatalogueRowsBuilder builder(CatalogueRows::joined({grown, c}));
  builder.appendRow((*a)[0]);
  CatalogueRows extended = std::move(builder).finish();
  EXPECT_EQ(extended.partCount(), 0u);
  EXPECT_EQ(encodeRows(extended), R"([{"n":0},{"n":1,"t":"x"},{"n":2},{"n":3},{"n":4},{"n":0}])");

  // Empty lists and null pointers are both passed over, and with nothing left the result is a
  // plain empty list, not a joined one.
  CatalogueRows none = CatalogueRows::joined({empty, nullptr});
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.partCount(), 0u);
}

TEST(JsonEncoding, DoublesAreSpelledAsTheCacheFilesAlwaysWere) {
  struct Case {
    double value;
    const char* text;
  };
  // A whole number keeps ".0" so that it reads back as a double and not as an integer, and -0.0
  // keeps its sign. Plain digits are used from 0.000001 up to 1e20; 1e21 and 1e-7 switch to an
  // exponent, with a plus sign when it is positive.
  const std::vector<Case> cases = {
      {0.0, "0.0"},          {-0.0, "-0.0"},       {1.0, "1.0"},         {3.75, "3.75"},
      {-2.5, "-2.5"},        {100.0, "100.0"},     {0.1, "0.1"},         {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},       {1.5e300, "1.5e+300"}, {0.000001, "0.000001"}, {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},  {123.456, "123.456"}, {5e-324, "5e-324"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonDouble(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
  std::string out;
  // JSON has no spelling for NaN or infinity, so both are refused instead of producing a file that
  // cannot be read back.
  EXPECT_THROW(appendJsonDouble(out, std::numeric_limits<double>::quiet_NaN()), FormatError);
  EXPECT_THROW(appendJsonDouble(out, std::numeric_limits<double>::infinity()), FormatError);
}

TEST(JsonEncoding, StringsEscapeOnlyWhatJsonRequires) {
  std::string out;
  appendJsonString(out, "q\" b\\ / \b\f\n\r\t \x01\x1f é \x7f");
  EXPECT_EQ(out, "\"q\\\" b\\\\ / \\b\\f\\n\\r\\t \\u0001\\u001f é \x7f\"");
  out.clear();
  // 0xC3 opens a two-byte sequence but a blank follows, so that byte alone is replaced by U+FFFD
  // and the blank is kept. 0xFF is never valid in UTF-8 and is replaced as well.
  appendJsonString(out, "bad \xC3 byte \xFF");
  EXPECT_EQ(out, "\"bad \xEF\xBF\xBD byte \xEF\xBF\xBD\"");
  // The map is given with "b" first but written with "a" first: keys come out sorted, not in the
  // order they were listed.
  EXPECT_EQ(encodeJson(EncodableMap{{"b", EncodableList{1, 2.0, "x"}}, {"a", nullptr}}),
            R"({"a":null,"b":[1,2.0,"x"]})");
}

TEST(CacheKeys, UnsafeKeysBecomeFileNamesThatMapBack) {
  struct Case {
    const char* key;
    const char* stem;
  };
  // A key whose only special character is a single dot keeps it, as in "a.b-c". Once something
  // else needs escaping, here "..", "/" or "+", the dots are escaped too, so "u+1.x" becomes
  // "u%2B1%2Ex". The percent sign itself turns into %25, which keeps the way back unambiguous, and
  // é gives one escape for each of its two UTF-8 bytes.
  const std::vector<Case> cases = {
      {"movies_1700000000000", "movies_1700000000000"},
      {"xtream_vod_info_a.b-c_12", "xtream_vod_info_a.b-c_12"},
      {"../evil", "%2E%2E%2Fevil"},
      {"movies_a..b", "movies_a%2E%2Eb"},
      {"live_a/b", "live_a%2Fb"},
      {"m3u_urls_u+1.x", "m3u_urls_u%2B1%2Ex"},
      {"série", "s%C3%A9rie"},
      {"100%", "100%25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cacheFileStem(c.key), c.stem) << c.key;
    EXPECT_EQ(cacheKeyFromFileName(std::string(c.stem) + ".json"), c.key) << c.key;
    EXPECT_EQ(std::string(c.stem).find('/'), std::string::npos);
  }
  // Names that are not the encoder's own spelling are turned down: a further suffix, another
  // extension, a cut-off escape, lower-case hex digits, a bare "..", and a letter that needed no
  // escape.
  for (const char* notCache : {"movies_1.json.tmp", "x.txt", "a%2.json", "a%2e.json", "a..b.json", "a%41.json"}) {
    EXPECT_EQ(cacheKeyFromFileName(notCache), std::nullopt) << notCache;
  }
}

TEST(CacheKeys, AccountShapesMatchOnlyTheirOwnAccount) {
  struct Case {
    const char* key;
    const char* account;
    bool account_;   // isAccountCacheKey
    bool movies;     // derived, movies flag only
    bool series;     // derived, series flag only
  };
  // Account names may contain underscores, so a matching ending is not enough. The "uu1" keys
  // would match if the account "u+1.x" were taken as a regular expression, where "+" repeats the u
  // and "." stands for any character; the name has to be compared literally. "xtream_vod_info_b_"
  // fails because nothing follows the last underscore.
  const std::vector<Case> cases = {
      {"movies_b", "b", true, false, false},
      {"live_b", "b", true, false, false},
      {"m3u_urls_b", "b", true, false, false},
      {"movies_a_b", "b", false, false, false},  // account "a_b", not "b"
      {"series_a_b", "a_b", true, false, false},
      {"movies_cat_5_b", "b", true, true, false},
      {"movies_cat_b", "b", false, false, false},  // ".+" needs a character before "_b"
      {"series_cat_5_b", "b", true, false, true},
      {"xtream_vod_info_b_99", "b", false, true, false},
      {"xtream_series_info_b_99", "b", false, false, true},
      {"xtream_vod_info_b_", "b", false, false, false},
      {"movies_u+1.x", "u+1.x", true, false, false},
      {"movies_uu1_x", "u+1.x", false, false, false},
      {"xtream_vod_info_u+1.x_7", "u+1.x", false, true, false},
      {"xtream_vod_info_uu1xx_7", "u+1.x", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isAccountCacheKey(c.key, c.account), c.account_) << c.key << " / " << c.account;
    // Sets one flag at a time, so a movie key that also answered to the series flag, or the
    // reverse, would be noticed.
    EXPECT_EQ(isDerivedCatalogueKey(c.key, c.account, true, false), c.movies) << c.key << " / " << c.account;
    EXPECT_EQ(isDerivedCatalogueKey(c.key, c.account, false, true), c.series) << c.key << " / " << c.account;
  }
}

}  // namespace
}  // namespace narvo::core
