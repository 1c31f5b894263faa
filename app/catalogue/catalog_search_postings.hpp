#pragma once
// The search postings of a catalogue index build: shared by the index build and its search.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/kind_postings.hpp"

namespace narvo::catalogue {

namespace detail {

// The rows (ranks) every kind kept for one query, and per kind the rows where a word begins
// with each token's first bytes (bits by rank), which the next keystroke's unchanged tokens reuse.
struct KeptRows {
  std::vector<std::string> tokens;
  std::vector<std::uint32_t> ranks[3];
  struct StartBits {
    std::uint32_t key;  // the first pair, or 0x10000 | the byte of a one-byte token
    std::shared_ptr<const std::vector<std::uint64_t>> bits;
  };
  std::vector<StartBits> starts[3];
};

// One kind's postings, into out (left empty for an empty kind or one without precomputed texts).
void buildKindPostings(const CatalogIndex::KindBuild& b, KindPostings& out);

struct SearchPostings {
  KindPostings kinds[3];
};

struct SearchCache {
  std::mutex mutex;
  bool building = false;
  std::shared_ptr<const SearchPostings> postings;
  std::shared_ptr<const KeptRows> last;
};

}  // namespace detail

}  // namespace narvo::catalogue
