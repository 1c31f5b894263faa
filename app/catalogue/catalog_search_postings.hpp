#pragma once
// The search postings of a catalogue index build: shared by the index build and its search.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace narvo::catalogue {

namespace detail {

// One kind's postings. Rank r is the r-th row in display order of equal tiers (display-name
// length, then slot); each list holds the ranks of the rows whose compact name contains its byte
// pair, ascending, as LEB128 gaps.
struct KindPostings {
  struct List {
    std::uint32_t start = 0;  // into bytes
    std::uint32_t count = 0;
    std::uint16_t pair = 0;
  };
  std::vector<std::uint32_t> slotOfRank;
  // The first four bytes of each rank's search name and compact name (zeros past the end), so
  // the prefix tests of the walk read no row.
  std::vector<std::uint32_t> namePrefix, compactPrefix;
  std::vector<List> lists;  // by pair
  std::string bytes;
  // The same for the pairs that begin a word of the search name (a word of one byte at the end
  // of the name: that byte and 0), so the walk knows which rows can have every token begin a
  // word without reading them.
  std::vector<List> startLists;
  std::string startBytes;

  const List* find(std::uint16_t pair) const noexcept {
    auto it = std::lower_bound(lists.begin(), lists.end(), pair, [](const List& l, std::uint16_t p) { return l.pair < p; });
    return it != lists.end() && it->pair == pair ? &*it : nullptr;
  }
  std::size_t memory() const noexcept {
    return (slotOfRank.capacity() + namePrefix.capacity() + compactPrefix.capacity()) * 4 +
           (lists.capacity() + startLists.capacity()) * sizeof(List) + bytes.capacity() + startBytes.capacity();
  }
};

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
