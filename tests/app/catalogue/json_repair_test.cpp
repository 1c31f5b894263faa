/*
 * Pins the helpers that salvage malformed JSON, from locating the first bad byte and fixing commas
 * or raw characters to rescuing whole objects out of a broken or cut list. Each helper is tested
 * alone on short texts. They share one convention: a position is a zero-based byte offset, and
 * insertMissingCharAt takes it in the same optional form that jsonErrorOffset returns. Those that
 * rebuild objects give back text, repaired where needed, and leave out what they cannot repair.
 */
#include "app/catalogue/json_repair.hpp"

#include <gtest/gtest.h>

namespace narvo::catalogue {
namespace {

// Valid text gives nullopt. Text that stops too early gives its own length: "nul" gives 3 and the
// empty string 0. The last case nests 1025 arrays and fails at byte 1024, the 1025th bracket, so
// 1024 levels are the deepest accepted.
TEST(JsonErrorOffset, FindsTheFirstBadByte) {
  struct Case {
    std::string text;
    std::optional<std::size_t> offset;
  } cases[] = {
      {R"( {"a": [1, 2.5e-3, "x\u00e7\n", true, null]} )", std::nullopt},
      {R"([1,])", 3},
      {R"({"a":1,})", 7},
      {R"({"a" 1})", 5},
      {"[\"a\nb\"]", 3},          // raw line break inside a string
      {R"(["a\qb"])", 4},         // an escape JSON does not have
      {R"([{"a":1}{"b":2}])", 8},  // two objects without a comma
      {R"({"a":"cut)", 9},         // ends inside a string
      {R"([01])", 2},
      {R"(nul)", 3},
      {R"({"a":1} x)", 8},
      {"", 0},
      {std::string(1025, '[') + std::string(1025, ']'), 1024},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonErrorOffset(c.text), c.offset) << c.text.substr(0, 40);
}

// Commas go but the blanks around them stay: "[1, , ]" loses both commas and keeps its two spaces.
TEST(RemoveTrailingCommas, OnlyOutsideStrings) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"([1, 2, ])", R"([1, 2 ])"},
      {"{\"a\":1,\n}", "{\"a\":1\n}"},
      {R"([1,,])", R"([1])"},
      {R"([1, , ])", R"([1  ])"},
      {R"([{"a":"x,]","b":"{y,}"},])", R"([{"a":"x,]","b":"{y,}"}])"},
      {R"(["q\",]",])", R"(["q\",]"])"},  // an escaped quote does not end the string
      {R"([1,2])", R"([1,2])"},
  };
  for (const auto& c : cases) EXPECT_EQ(removeTrailingCommas(c.in), c.out) << c.in;
}

// In the first case the line break, tab and carriage return become two-character escapes, while
// byte 0x01 is dropped.
TEST(EscapeRawControlChars, RepairsInsideStringsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"[\"a\nb\tc\rd\x01\"]", "[\"a\\nb\\tc\\rd\"]"},
      {"[1,\n2]", "[1,\n2]"},                                  // blanks outside strings stay
      {R"(["C:\ Filmes"])", R"(["C:\\ Filmes"])"},            // a lone backslash is doubled
      {R"(["\u00e7\n\"\\\/"])", R"(["\u00e7\n\"\\\/"])"},     // valid escapes stay
      {R"(["\u00zz"])", R"(["\\u00zz"])"},                    // a broken \u is a lone backslash
      {"[\"end\\", "[\"end\\\\"},                              // a backslash at the very end
  };
  for (const auto& c : cases) EXPECT_EQ(escapeRawControlChars(c.in), c.out) << c.in;
}

// A closer that comes before the first opener gives no span.
TEST(ExtractJsonSpan, FromFirstOpenerToLastCloser) {
  EXPECT_EQ(extractJsonSpan("<pre>[{\"a\":1}]</pre>"), "[{\"a\":1}]");
  EXPECT_EQ(extractJsonSpan("x {\"a\":[1]} y"), "{\"a\":[1]}");
  EXPECT_EQ(extractJsonSpan("no json"), std::nullopt);
  EXPECT_EQ(extractJsonSpan("] backwards ["), std::nullopt);
}

// Offset 6 is the end of the first text, so a closing brace is added there; offset 7 in the second
// is the quote of "b", so a comma goes in front of it.
TEST(InsertMissingCharAt, AddsTheCharacterThatFits) {
  EXPECT_EQ(insertMissingCharAt(R"({"a":1)", 6), R"({"a":1})");
  EXPECT_EQ(insertMissingCharAt(R"({"a":1 "b":2})", 7), R"({"a":1 ,"b":2})");
  EXPECT_EQ(insertMissingCharAt(R"({"a":"cut)", 9), std::nullopt);  // inside a string nothing helps
  EXPECT_EQ(insertMissingCharAt("{}", std::nullopt), std::nullopt);
}

// Objects are split whether or not a comma stands between them, and each is repaired by itself. An
// array of plain numbers, or an object cut inside a string, yields nothing.
TEST(DecodeObjectsAroundError, SplitsGluedObjectsAndRepairs) {
  EXPECT_EQ(decodeObjectsAroundError(R"({"num":5,"a":1}{"b":2})"),
            (std::vector<std::string>{R"({"num":5,"a":1})", R"({"b":2})"}));
  EXPECT_EQ(decodeObjectsAroundError(R"({"num":5,"a":1}, {"b":2,})"),
            (std::vector<std::string>{R"({"num":5,"a":1})", R"({"b":2})"}));
  EXPECT_EQ(decodeObjectsAroundError("{\"a\":\"x\ny\"}"), (std::vector<std::string>{R"({"a":"x\ny"})"}));
  EXPECT_TRUE(decodeObjectsAroundError("[1,2]").empty());
  EXPECT_TRUE(decodeObjectsAroundError(R"({"a":"cut)").empty());
}

TEST(RecoverNumRecords, KeepsTheWholeRecordsOfACutList) {
  std::string list = "[";
  for (int i = 1; i <= 12; ++i) list += "{\"num\":" + std::to_string(i) + ",\"name\":\"Filme " + std::to_string(i) + "\"},";
  // Twenty characters into record 10 is just after "Fi" in its name, so nine whole records remain
  // and rows[8] is the ninth.
  std::string cut = list.substr(0, list.find("{\"num\":10") + 20);  // inside the 10th name
  auto rows = recoverNumRecords(cut);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[8], R"({"num":9,"name":"Filme 9"})");
  EXPECT_TRUE(recoverNumRecords(R"([{"num":1},{"num":2}])").empty());  // fewer than 3 records
}

// The brace inside the string "}" is not counted, and {"c":1} stays within its parent. {"d":2,} is
// repaired, {"e": x} is dropped as beyond repair, and {"f": is dropped because it never closes.
TEST(ExtractObjectsByBraces, TakesBalancedTopLevelObjects) {
  auto objects = extractObjectsByBraces(R"(junk [{"a":"}"},{"b":{"c":1}} {"d":2,} {"e": x} {"f":)");
  EXPECT_EQ(objects, (std::vector<std::string>{R"({"a":"}"})", R"({"b":{"c":1}})", R"({"d":2})"}));
}

}  // namespace
}  // namespace narvo::catalogue
