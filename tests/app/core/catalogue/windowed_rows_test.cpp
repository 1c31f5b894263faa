// Big lists cut into windows at simdjson's structural index and decoded on several workers.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/platform/padded_bytes.hpp"

namespace narvo::core {
namespace {

// Rows whose strings hold what a cut must not be fooled by (commas, brackets, braces, escaped
// quotes and backslashes, multi-byte UTF-8) and rows long enough that stage 1's slices end
// inside strings and inside UTF-8 sequences.
std::string windowTestList(std::size_t rows) {
  std::string out = "\n [";
  for (std::size_t i = 0; i < rows; ++i) {
    if (i) out += i % 7 ? "," : " ,\n ";
    out += "{\"stream_id\":" + std::to_string(i) + ",\"name\":\"a, [b] {c} \\\"d\\\" \\\\ ação " + std::to_string(i) +
           "\",\"ids\":[" + std::to_string(i % 5) + ",[1,{\"x\":\"],\"}]],\"plot\":\"";
    for (std::size_t k = 0; k < i % 400; ++k) out += k % 3 ? "p" : "é";
    out += "\",\"u\":\"\\ud83c\\udfac \\ud800\"}";
  }
  out += "] \n";
  return out;
}

CatalogueRows joinedWindows(std::vector<CatalogueRows> parts) {
  CatalogueRowsBuilder out;
  for (const auto& part : parts)
    for (std::size_t i = 0; i < part.size(); ++i) out.appendRow(part[i]);
  return std::move(out).finish();
}

TEST(WindowedRowsTest, WindowsInOrderMakeTheRowsOfTheWholeText) {
  std::string text = windowTestList(60000);
  ASSERT_GT(text.size(), 20u << 20);
  CatalogueRows expected = parseCatalogueRows(std::string_view(text));
  PaddedBytes body(text);
  std::vector<CatalogueRows> parts = parseCatalogueRowsInWindows(body);
  EXPECT_GT(parts.size(), 4u);
  EXPECT_EQ(body.view(), text) << "the body is left as it was";
  CatalogueRows rows = joinedWindows(std::move(parts));
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].toEncodable(), expected[i].toEncodable()) << i;
  EXPECT_EQ(rows[1].get("u").asText(), "\xF0\x9F\x8E\xAC \xEF\xBF\xBD") << "a lone surrogate becomes U+FFFD";

  // Written with blanks after every separator, as many servers do.
  std::string spaced;
  for (std::size_t i = 0; i < text.size(); ++i) {
    spaced += text[i];
    if ((text[i] == ',' || text[i] == ':') && i + 1 < text.size() && text[i + 1] == '"') spaced += ' ';
  }
  CatalogueRows spacedExpected = parseCatalogueRows(std::string_view(spaced));
  PaddedBytes spacedBody(spaced);
  CatalogueRows spacedRows = joinedWindows(parseCatalogueRowsInWindows(spacedBody));
  ASSERT_EQ(spacedRows.size(), spacedExpected.size());
  for (std::size_t i = 0; i < spacedRows.size(); i += 101)
    ASSERT_EQ(spacedRows[i].toEncodable(), spacedExpected[i].toEncodable()) << i;

  // A small list is one window.
  PaddedBytes small(windowTestList(10));
  EXPECT_EQ(parseCatalogueRowsInWindows(small).size(), 1u);
}

// What the strict read refuses, wherever in the list it is, throws FormatError and leaves the
// body untouched for the tolerant decoder.
TEST(WindowedRowsTest, MalformedListsThrowAndLeaveTheBody) {
  const std::string good = windowTestList(60000);
  auto at = [&](double where, std::string_view what) {
    std::string text = good;
    std::size_t p = text.find("},{", static_cast<std::size_t>(text.size() * where));
    return text.insert(p + 1, what);
  };
  std::string badUtf8 = good;
  badUtf8[good.find("ação", good.size() * 3 / 4)] = '\xC3', badUtf8[good.find("ação", good.size() * 3 / 4) + 1] = '(';
  const std::string cases[] = {
      good + "x",                                     // trailing content
      good.substr(0, good.size() - 4),                // never closed
      good.substr(0, good.size() - 4) + ",]",         // trailing comma at the end
      at(0.5, ",") ,                                  // an empty element in the middle
      at(0.9, "}"),                                   // a stray brace
      at(0.3, ",2"),                                  // an item that is no object
      at(0.7, ",{\"a\":01}"),                         // a number the grammar refuses
      at(0.6, ",{\"a\":\"\\x\"}"),                    // a bad escape
      at(0.2, ",{\"a\":\"tab\there\"}"),              // a raw control character
      badUtf8,                                        // bad UTF-8, late in the list
      "{\"a\":" + good + "}",                         // no array
  };
  for (const std::string& text : cases) {
    PaddedBytes body(text);
    EXPECT_THROW(parseCatalogueRowsInWindows(body), FormatError) << text.substr(text.size() - 30);
    EXPECT_EQ(body.view(), text);
  }
}

// The releasing form hands the windows' rows over in order, each window's text going back to the
// system once it and those before it are read; on a failure the rows before it are handed over and
// the text from resumeAt on is as it was.
TEST(WindowedRowsTest, TheReleasingFormHandsPartsOverInOrderAndGivesTheirTextBack) {
  const std::string text = windowTestList(60000);
  const CatalogueRows expected = parseCatalogueRows(std::string_view(text));
  PaddedBytes body(text);
  const char* data = body.data();
  auto zeroPagesIn = [&](std::size_t begin, std::size_t end) {
    std::size_t zero = 0;
    for (std::size_t page = (begin + 4095) / 4096 * 4096; page + 4096 <= end; page += 4096)
      if (std::string_view(data + page, 4096).find_first_not_of('\0') == std::string_view::npos) ++zero;
    return zero;
  };
  std::vector<CatalogueRows> parts;
  std::size_t firstEnd = 0, releasedBeforeLast = 0, resumeAt = 99;
  parseCatalogueRowsInWindows(
      std::move(body),
      [&](CatalogueRows part) {
        // Window 0's text (the first megabyte) is given back before window 2 is handed over.
        if (parts.size() == 2) releasedBeforeLast = zeroPagesIn(0, 1 << 20);
        parts.push_back(std::move(part));
        firstEnd = std::max(firstEnd, parts.front().size());
      },
      resumeAt);
  EXPECT_GT(parts.size(), 8u);
  EXPECT_GT(releasedBeforeLast, 200u) << "of 256 pages";
  EXPECT_GT(zeroPagesIn(0, text.size()), text.size() / 4096 * 9 / 10) << "the text is given back";
  CatalogueRows rows = joinedWindows(std::move(parts));
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); i += 53) ASSERT_EQ(rows[i].toEncodable(), expected[i].toEncodable()) << i;

  // Damage at 60 %: the rows before it come, the text from resumeAt on is untouched.
  std::string damaged = text;
  const std::size_t damageAt = damaged.find("},{", damaged.size() * 3 / 5) + 1;
  damaged.insert(damageAt, ",");
  PaddedBytes damagedBody(damaged);
  std::size_t handedRows = 0;
  EXPECT_THROW(parseCatalogueRowsInWindows(
                   std::move(damagedBody), [&](CatalogueRows part) { handedRows += part.size(); }, resumeAt),
               FormatError);
  ASSERT_LT(resumeAt, damageAt);
  EXPECT_TRUE(damaged[resumeAt] == ',' || damaged[resumeAt] == '[');
  EXPECT_EQ(damagedBody.view().substr(resumeAt), std::string_view(damaged).substr(resumeAt));
  // What was handed over is exactly the rows before resumeAt.
  const std::string before = damaged.substr(0, resumeAt) + "]";
  EXPECT_GT(handedRows, 0u);
  EXPECT_EQ(handedRows, parseCatalogueRows(std::string_view(before)).size());
}

// A big cache file's list reads back its rows; an item that is no object makes the data "other"
// and damage makes the file a format error, wherever they are.
TEST(WindowedRowsTest, BigCacheFilesReadBackTheirRowsAndFailAsBefore) {
  const std::string list = windowTestList(60000);
  const CatalogueRows expected = parseCatalogueRows(std::string_view(list));
  const auto file = std::filesystem::temp_directory_path() / ("narvo-windowed-" + std::to_string(::getpid()) + ".json");
  auto decode = [&](const std::string& data) {
    std::ofstream(file, std::ios::binary) << "{\"timestamp\":17,\"data\":" << data << ",\"schemaVersion\":2}";
    return decodeCacheFile(file, CacheDataKind::list);
  };
  auto good = decode(list);
  ASSERT_TRUE(good);
  ASSERT_EQ(good->data, CacheFileContents::Data::list);
  EXPECT_EQ(good->timestampMs, 17);
  EXPECT_EQ(good->schemaVersionValue, 2);
  ASSERT_EQ(good->rows->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); i += 37) ASSERT_EQ((*good->rows)[i].toEncodable(), expected[i].toEncodable());

  std::string notAnObject = list;
  notAnObject.insert(notAnObject.find("},{", list.size() * 4 / 5) + 1, ",2");
  auto other = decode(notAnObject);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->data, CacheFileContents::Data::other);
  EXPECT_EQ(other->schemaVersionValue, 2);

  std::string malformed = list;
  malformed.insert(malformed.find("},{", list.size() * 4 / 5) + 1, ",");
  EXPECT_THROW(decode(malformed), FormatError);
  std::filesystem::remove(file);
}

// Cache files of other shapes than this program writes, around a big list, read as they do around
// a small one (which is read whole): the members before and after the list, a later "data" that
// replaces it, an escaped key, blanks, damage after it.
TEST(WindowedRowsTest, BigCacheFilesOfEveryShapeReadAsSmallOnesDo) {
  const std::string big = windowTestList(60000), small = windowTestList(40);
  const std::size_t bigRows = 60000, smallRows = 40;
  const auto file = std::filesystem::temp_directory_path() / ("narvo-shapes-" + std::to_string(::getpid()) + ".json");
  // What the reader made of the file, the list's rows counted as "all".
  auto outcome = [&](const std::string& text, std::size_t listRows) -> std::string {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    try {
      auto c = decodeCacheFile(file, CacheDataKind::list);
      if (!c) return "none";
      std::string out = "t" + std::to_string(c->timestampMs) + " s" + std::to_string(c->schemaVersionValue);
      if (c->data == CacheFileContents::Data::other) return out + " other";
      if (c->data != CacheFileContents::Data::list) return out + " absent";
      return out + " list " + (c->rows->size() == listRows ? "all" : std::to_string(c->rows->size()));
    } catch (const FormatError&) {
      return "FormatError";
    }
  };
  struct Case {
    std::string before, after, expected;
  };
  const Case cases[] = {
      {"{\"timestamp\":9,\"schemaVersion\":2,\"appBuild\":\"b\",\"data\":", "}", "t9 s2 list all"},
      {"{ \"timestamp\" : 5 ,\n \"data\" : ", " ,\t\"schemaVersion\" : 2 }\n", "t5 s2 list all"},
      {"{\"d\\u0061ta\":", "}", "t0 s0 list all"},
      {"{\"appBuild\":\"x\\\",\\\"data\\\":[\",\"data\":", "}", "t0 s0 list all"},
      {"{\"data\":\"old\",\"timestamp\":3,\"data\":", "}", "t3 s0 list all"},
      {"{\"data\":", ",\"data\":[{\"a\":1}]}", "t0 s0 list 1"},
      {"{\"data\":", ",\"data\":7}", "t0 s0 other"},
      {"{\"data\":", ",\"extra\":{\"data\":[1]},\"timestamp\":4}", "t4 s0 list all"},
      {"{\"data\":", ",\"d\\u0061ta\":null}", "t0 s0 other"},
      {"{\"timestamp\":[1],\"data\":", "}", "t0 s0 list all"},
      {"{\"data\":", "} x", "FormatError"},
      {"{\"data\":", "", "FormatError"},
      {"{\"timestamp\":1,,\"data\":", "}", "FormatError"},
      {"{\"timestamp\":\"\xC3(\",\"data\":", "}", "FormatError"},
      {"[", "]", "FormatError"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.before + small + c.after, smallRows), c.expected) << c.before << "…" << c.after;
    EXPECT_EQ(outcome(c.before + big + c.after, bigRows), c.expected) << c.before << "…" << c.after;
  }
  std::filesystem::remove(file);
}

// The decoders run on the best kernel simdjson has for this CPU.
TEST(WindowedRowsTest, SimdjsonUsesTheBestImplementationTheCpuHas) {
  const simdjson::implementation* best = nullptr;
  for (const simdjson::implementation* candidate : simdjson::get_available_implementations()) {
    if (candidate->supported_by_runtime_system()) {
      best = candidate;  // listed from the most capable down
      break;
    }
  }
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(simdjson::get_active_implementation()->name(), best->name());
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512vbmi2")) EXPECT_EQ(best->name(), "icelake");
  else if (__builtin_cpu_supports("avx2")) EXPECT_EQ(best->name(), "haswell");
  else if (__builtin_cpu_supports("sse4.2")) EXPECT_EQ(best->name(), "westmere");
#endif
}

// Rows whose strings and nested values hold "},{" (where the windows are first cut without
// reading the text through) decode as the whole text does, in every windowed form.
TEST(WindowedRowsTest, CutsFooledByTheTextAreFoundAgain) {
  std::string list = "[";
  for (int i = 0; i < 60000; ++i)
    list += std::string(i ? "," : "") + "{\"n\":" + std::to_string(i) + ",\"s\":\"" + std::string(i % 300, 's') +
            "},{\\\"x\\\":1}\",\"v\":[{\"a\":1},{\"b\":2}],\"t\":\"" + std::string(200, 't') + "\"}";
  list += "]";
  const CatalogueRows expected = parseCatalogueRows(std::string_view(list));
  auto same = [&](const CatalogueRows& rows) {
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); i += 7) ASSERT_EQ(rows[i].toEncodable(), expected[i].toEncodable()) << i;
  };
  same(joinedWindows(parseCatalogueRowsInWindows(PaddedBytes(list))));
  std::vector<CatalogueRows> parts;
  std::size_t resumeAt = 0;
  parseCatalogueRowsInWindows(PaddedBytes(list), [&](CatalogueRows part) { parts.push_back(std::move(part)); }, resumeAt);
  same(joinedWindows(std::move(parts)));
  const auto file = std::filesystem::temp_directory_path() / ("narvo-fooled-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file, std::ios::binary) << "{\"timestamp\":17,\"data\":" << list << "}";
  auto cached = decodeCacheFile(file, CacheDataKind::list);
  std::filesystem::remove(file);
  ASSERT_TRUE(cached && cached->rows);
  same(*cached->rows);
}

}  // namespace
}  // namespace narvo::core
