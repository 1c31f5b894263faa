// Catalogue lists read in place from a padded reply body, whole or window by window.
#include <gtest/gtest.h>

#include <string>

#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/platform/large_block.hpp"
#include "app/core/platform/padded_bytes.hpp"

namespace narvo::core {
namespace {

// Rows whose strings hold what a window boundary must not be fooled by: commas, brackets,
// braces and escaped quotes; and nested values.
std::string trickyList(std::size_t rows) {
  std::string out = " [";
  for (std::size_t i = 0; i < rows; ++i) {
    if (i) out += i % 7 ? "," : " ,\n ";
    out += "{\"stream_id\":" + std::to_string(i) + ",\"name\":\"a, [b] {c} \\\"d\\\" \\\\ " + std::to_string(i) +
           "\",\"ids\":[" + std::to_string(i % 5) + ",[1,{\"x\":\"]\"}]],\"plot\":\"" + std::string(i % 300, 'p') + "\"}";
  }
  out += "]\n";
  return out;
}

void expectSame(const CatalogueRows& a, const CatalogueRows& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); i += 997) {
    EXPECT_EQ(a[i].toEncodable(), b[i].toEncodable()) << "row " << i;
  }
  EXPECT_EQ(a[a.size() - 1].toEncodable(), b[b.size() - 1].toEncodable());
}

TEST(PaddedRowsTest, ConsumingAndInPlaceReadsGiveTheRowsOfTheText) {
  std::string text = trickyList(80000);  // well over the size that is read window by window
  ASSERT_GT(text.size(), 16u << 20);
  CatalogueRows expected = parseCatalogueRows(std::string_view(text));
  PaddedBytes shared(text);
  expectSame(parseCatalogueRows(shared), expected);
  EXPECT_EQ(shared.view(), text) << "reading in place leaves the buffer as it was";
  PaddedBytes owned(text);
  expectSame(parseCatalogueRows(std::move(owned)), expected);
  EXPECT_EQ(expected[1].get("name").asText(), "a, [b] {c} \"d\" \\ 1");
}

TEST(PaddedRowsTest, PartsFollowOneAnotherAndMakeTheWholeList) {
  std::string text = trickyList(80000);
  CatalogueRows expected = parseCatalogueRows(std::string_view(text));
  CatalogueRowsBuilder joined;
  std::size_t parts = 0;
  PaddedBytes owned(text);
  parseCatalogueRowsInParts(std::move(owned), [&](CatalogueRows part) {
    ++parts;
    EXPECT_FALSE(part.empty());
    for (std::size_t i = 0; i < part.size(); ++i) joined.appendRow(part[i]);
  });
  EXPECT_GT(parts, 3u);
  expectSame(std::move(joined).finish(), expected);

  // A small list is one part; a broken one throws after the parts before the damage.
  std::size_t small = 0;
  parseCatalogueRowsInParts(PaddedBytes(std::string_view(trickyList(10))), [&](CatalogueRows part) {
    small += part.size();
  });
  EXPECT_EQ(small, 10u);
  std::string broken = text.substr(0, text.size() - 3);
  std::size_t before = 0;
  PaddedBytes cut(broken);
  EXPECT_THROW(parseCatalogueRowsInParts(std::move(cut), [&](CatalogueRows part) { before += part.size(); }),
               FormatError);
  EXPECT_GT(before, 0u);
  EXPECT_LT(before, 80000u);
}

// A stray '}' between two rows in the middle of the list.
std::string unbalanced(std::string text) {
  std::size_t at = text.find("},{", text.size() / 2);
  return text.insert(at + 1, "}");
}

TEST(PaddedRowsTest, MalformedBigListsFailAsFormatErrors) {
  std::string good = trickyList(80000);
  const std::string cases[] = {
      good + "x",                                   // trailing content
      good.substr(0, good.size() - 3),              // never closed
      good.substr(0, good.size() - 2) + ",]",       // trailing comma
      "[1," + good.substr(2),                       // an item that is no object
      "{\"a\":" + good + "}",                       // no array
      unbalanced(good),
  };
  for (const std::string& text : cases) {
    PaddedBytes owned(text);
    EXPECT_THROW(parseCatalogueRows(std::move(owned)), FormatError) << text.substr(text.size() - 20);
  }
}

}  // namespace
}  // namespace narvo::core

namespace narvo::core {
namespace {

// Blocks move between the heap and their own mappings as they cross 1 MiB; the content stays.
TEST(LargeBlock, ContentSurvivesEveryCrossingOfTheMappingSize) {
  const std::size_t sizes[] = {100, kLargeBlockBytes - 1, kLargeBlockBytes, 3 * kLargeBlockBytes + 5,
                               kLargeBlockBytes + 1, 4096, 7};
  void* block = nullptr;
  std::size_t bytes = 0;
  for (std::size_t size : sizes) {
    block = resizeBlock(block, bytes, size);
    auto* p = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < std::min(bytes, size); i += 997) ASSERT_EQ(p[i], static_cast<unsigned char>(i % 251)) << size;
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i % 251);
    bytes = size;
  }
  freeBlock(block, bytes);

  PaddedBytes body;
  std::string piece(300'000, 'x');
  for (int i = 0; i < 10; ++i) body.append(piece);
  EXPECT_EQ(body.size(), 3'000'000u);
  EXPECT_EQ(body.view().find_first_not_of('x'), std::string_view::npos);
  PaddedBytes moved = std::move(body);
  EXPECT_EQ(moved.size(), 3'000'000u);
}

}  // namespace
}  // namespace narvo::core
