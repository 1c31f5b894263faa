#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narvo::catalogue::detail {

// One kind's postings. Rank r is the r-th row in display order of equal tiers (display-name
// length, then slot); each list holds the ranks of the rows whose compact name contains its byte
// pair, ascending, as LEB128 gaps, or, for a key in a sixteenth of the rows or more, as bits
// over the ranks: intersecting with those costs a test per candidate instead of reading the
// whole list.
struct KindPostings {
  struct List {
    std::uint32_t start = 0;  // into bytes, or into bits (in words) when dense
    std::uint32_t count = 0;
    std::uint32_t key = 0;    // the byte pair, or the word start's first four bytes
    bool dense = false;
  };
  std::vector<std::uint32_t> slotOfRank;
  // The first four bytes of each rank's search name (zeros past the end), so the walk's name
  // prefix test reads no row.
  std::vector<std::uint32_t> namePrefix;
  // The ranks in byte order of their compact names: the rows whose compact name begins with a
  // text are one run of it.
  std::vector<std::uint32_t> byCompact;
  std::vector<List> lists;  // by pair
  std::string bytes;
  std::vector<std::uint64_t> bits;
  // The same for the first four bytes at each word start of the search name, high byte first
  // (zeros past the end of the name), so the walk knows which rows have every token of up to
  // four bytes begin a word, and which can for a longer one, without reading them.
  std::vector<List> startLists;
  std::string startBytes;
  std::vector<std::uint64_t> startBits;

  const List* find(std::uint16_t pair) const noexcept {
    auto it = std::lower_bound(lists.begin(), lists.end(), pair, [](const List& l, std::uint32_t p) { return l.key < p; });
    return it != lists.end() && it->key == pair ? &*it : nullptr;
  }
  std::size_t memory() const noexcept {
    return (slotOfRank.capacity() + namePrefix.capacity() + byCompact.capacity()) * 4 +
           (lists.capacity() + startLists.capacity()) * sizeof(List) + bytes.capacity() + startBytes.capacity() +
           (bits.capacity() + startBits.capacity()) * 8;
  }
};

}  // namespace narvo::catalogue::detail
