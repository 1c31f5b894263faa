#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narvo::catalogue::detail {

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

}  // namespace narvo::catalogue::detail
