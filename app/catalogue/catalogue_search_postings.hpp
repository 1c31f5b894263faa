#pragma once
// The search postings of a catalogue index build: shared by the index build and its search.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/kind_postings.hpp"

namespace narvo::catalogue {

namespace detail {

// The byte pair of text at i, high byte first.
inline std::uint16_t pairAt(std::string_view text, std::size_t i) noexcept {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]));
}
// The first up to four bytes of text in one number (zeros past the end).
inline std::uint32_t prefixOf(std::string_view text) noexcept {
  std::uint32_t v = 0;
  std::memcpy(&v, text.data(), std::min<std::size_t>(4, text.size()));
  return v;
}

// The first four bytes of text from i, high byte first (zeros past the end): the key of a word
// start, and of a token's prefix.
inline std::uint32_t startKeyAt(std::string_view text, std::size_t i) noexcept {
  std::uint32_t key = 0;
  for (std::size_t b = 0; b < 4; ++b)
    key = key << 8 | (i + b < text.size() ? static_cast<unsigned char>(text[i + b]) : 0u);
  return key;
}

// The rows (ranks) every kind kept for one query (complete: all of them were made; a walk that
// filled its results early leaves the rest unmade, and such rows cannot narrow), and per kind the rows where a word begins
// with each token's first bytes (bits by rank), which the next keystroke's unchanged tokens reuse.
struct KeptRows {
  std::vector<std::string> tokens;
  std::vector<std::uint32_t> ranks[3];
  bool complete[3] = {false, false, false};
  struct StartBits {
    std::uint64_t key;  // the token's first bytes (up to four) and their count above them
    std::shared_ptr<const std::vector<std::uint64_t>> bits;
  };
  std::vector<StartBits> starts[3];
};

// One kind's postings, into out (left empty for an empty kind or one without precomputed texts).
// It stops between its steps once stop is set, leaving out incomplete.
void buildKindPostings(const CatalogIndex::KindBuild& b, KindPostings& out, const std::atomic<bool>& stop);

struct SearchPostings {
  KindPostings kinds[3];
};

struct SearchCache {
  std::mutex mutex;
  bool building = false;
  // Set when a later build replaced this one: its postings are given up and none are built.
  std::atomic<bool> retired{false};
  std::shared_ptr<const SearchPostings> postings;
  std::shared_ptr<const KeptRows> last;
};

}  // namespace detail

}  // namespace narvo::catalogue
