// The search postings of a build's kinds: each kind's rows in rank order, the byte pairs of their
// compact names and the first bytes of their words, built on a worker once the build is in.
#include <algorithm>
#include <cstring>

#include "app/catalogue/catalogue_search_postings.hpp"
#include "app/catalogue/item_segment.hpp"
#include "app/catalogue/item_table.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"

namespace narvo::catalogue::detail {

namespace {

// A build that is given up stops within this many rows of a pass.
constexpr std::uint32_t kRowsBetweenChecks = 8192;

// The distinct byte pairs of text, sorted, in out.
void pairsOf(std::string_view text, std::vector<std::uint16_t>& out) {
  out.clear();
  for (std::size_t i = 0; i + 1 < text.size(); ++i) out.push_back(pairAt(text, i));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// The first four bytes at each word start of name (zeros past its end), high byte first,
// distinct and sorted, in out.
void wordStartKeysOf(std::string_view name, bool ascii, std::vector<std::uint32_t>& out) {
  out.clear();
  bool afterWord = false;
  for (std::size_t i = 0, length = 0; i < name.size(); i += length) {
    bool word;
    if (ascii) {
      length = 1;
      word = detail::isAsciiWord(name[i]);
    } else {
      word = isWordCodePoint(decodeAt(name, i, length));
      length = std::max<std::size_t>(length, 1);
    }
    if (word && !afterWord) out.push_back(startKeyAt(name, i));
    afterWord = word;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Appends the list of key over ranks (ascending) to lists, as gaps in bytes or, for a key in a
// sixteenth of the n rows or more, as bits: a gap takes at least a byte, so the bits then take at
// most twice the room, and narrowing by them costs a test per candidate instead of reading the list.
void appendList(std::uint32_t key, const std::uint32_t* ranks, std::uint32_t count, std::uint32_t n,
                std::vector<detail::KindPostings::List>& lists, std::string& bytes, std::vector<std::uint64_t>& bits) {
  const std::size_t words = (n + 63) / 64;
  if (std::size_t{count} * 16 >= words * 64) {
    lists.push_back({static_cast<std::uint32_t>(bits.size()), count, key, true});
    bits.resize(bits.size() + words, 0);
    std::uint64_t* w = bits.data() + lists.back().start;
    for (std::uint32_t i = 0; i < count; ++i) w[ranks[i] / 64] |= std::uint64_t{1} << (ranks[i] % 64);
    return;
  }
  lists.push_back({static_cast<std::uint32_t>(bytes.size()), count, key});
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t gap = ranks[i] - previous;
    previous = ranks[i];
    while (gap >= 0x80) {
      bytes += static_cast<char>((gap & 0x7F) | 0x80);
      gap >>= 7;
    }
    bytes += static_cast<char>(gap);
  }
}

// Postings of rows [0, n): pairsOf(r, pairs) gives each row's distinct pairs. Two passes: count,
// then place the rows; each list comes out ascending.
template <class PairsOf>
void encodeLists(std::uint32_t n, PairsOf pairsOf, std::vector<detail::KindPostings::List>& lists, std::string& bytes,
                 std::vector<std::uint64_t>& bits, const std::atomic<bool>& stop) {
  std::vector<std::uint32_t> at(65537, 0);
  std::vector<std::uint16_t> pairs;
  for (std::uint32_t r = 0; r < n; ++r) {
    if (r % kRowsBetweenChecks == 0 && stop) return;
    pairsOf(r, pairs);
    for (std::uint16_t p : pairs) ++at[p + 1];
  }
  for (std::size_t p = 1; p < at.size(); ++p) at[p] += at[p - 1];
  std::vector<std::uint32_t> ranks(at.back());
  std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
  for (std::uint32_t r = 0; r < n; ++r) {
    if (r % kRowsBetweenChecks == 0 && stop) return;
    pairsOf(r, pairs);
    for (std::uint16_t p : pairs) ranks[next[p]++] = r;
  }
  next = {};
  std::size_t listCount = 0;
  for (std::size_t p = 0; p < 65536; ++p) listCount += at[p + 1] > at[p];
  lists.reserve(listCount);
  bytes.reserve(ranks.size() + ranks.size() / 4);
  for (std::size_t p = 0; p < 65536; ++p)
    if (at[p + 1] > at[p])
      appendList(static_cast<std::uint32_t>(p), ranks.data() + at[p], at[p + 1] - at[p], n, lists, bytes, bits);
  bytes.shrink_to_fit();
  bits.shrink_to_fit();
}

// The same for 32-bit keys: keysOf(r, keys) gives each row's distinct keys.
template <class KeysOf>
void encodeKeyedLists(std::uint32_t n, KeysOf keysOf, std::vector<detail::KindPostings::List>& lists, std::string& bytes,
                      std::vector<std::uint64_t>& bits, const std::atomic<bool>& stop) {
  std::vector<std::uint64_t> entries;  // key << 32 | rank
  entries.reserve(std::size_t{n} * 3);
  std::vector<std::uint32_t> keys;
  for (std::uint32_t r = 0; r < n; ++r) {
    if (r % kRowsBetweenChecks == 0 && stop) return;
    keysOf(r, keys);
    for (std::uint32_t key : keys) entries.push_back(std::uint64_t{key} << 32 | r);
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::uint32_t> ranks;
  for (std::size_t i = 0; i < entries.size();) {
    const auto key = static_cast<std::uint32_t>(entries[i] >> 32);
    ranks.clear();
    for (; i < entries.size() && static_cast<std::uint32_t>(entries[i] >> 32) == key; ++i)
      ranks.push_back(static_cast<std::uint32_t>(entries[i]));
    appendList(key, ranks.data(), static_cast<std::uint32_t>(ranks.size()), n, lists, bytes, bits);
  }
  lists.shrink_to_fit();
  bytes.shrink_to_fit();
  bits.shrink_to_fit();
}

}  // namespace

void buildKindPostings(const CatalogIndex::KindBuild& b, detail::KindPostings& out, const std::atomic<bool>& stop) {
  const detail::ItemTable& table = *b.table;
  const std::uint32_t n = table.count;
  if (n == 0 || !table.precomputed()) return;
  std::vector<std::uint64_t> order(n);
  for (std::uint32_t slot = 0; slot < n; ++slot) {
    std::uint32_t local;
    const std::uint16_t display = table.segmentOf(slot, local).displayLength[local];
    order[slot] = (static_cast<std::uint64_t>(display & ~detail::kNonAsciiName) << 32) | slot;
  }
  std::sort(order.begin(), order.end());
  if (stop) return;
  out.slotOfRank.resize(n);
  out.namePrefix.resize(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    const auto slot = static_cast<std::uint32_t>(order[r]);
    out.slotOfRank[r] = slot;
    out.namePrefix[r] = prefixOf(table.searchNameAt(slot));
  }
  // Sorted by the first eight bytes as one number, the texts compared only on a tie.
  for (std::uint32_t r = 0; r < n; ++r) {
    const std::string_view cn = table.compactAt(out.slotOfRank[r]);
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) head = head << 8 | (i < cn.size() ? static_cast<unsigned char>(cn[i]) : 0);
    order[r] = head;
  }
  out.byCompact.resize(n);
  for (std::uint32_t r = 0; r < n; ++r) out.byCompact[r] = r;
  std::sort(out.byCompact.begin(), out.byCompact.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (order[a] != order[b]) return order[a] < order[b];
    const std::string_view x = table.compactAt(out.slotOfRank[a]), y = table.compactAt(out.slotOfRank[b]);
    return x != y ? x < y : a < b;
  });
  order = {};
  if (stop) return;

  encodeLists(n, [&](std::uint32_t r, std::vector<std::uint16_t>& pairs) { pairsOf(table.compactAt(out.slotOfRank[r]), pairs); },
              out.lists, out.bytes, out.bits, stop);
  if (stop) return;
  encodeKeyedLists(n, [&](std::uint32_t r, std::vector<std::uint32_t>& keys) {
    const std::uint32_t slot = out.slotOfRank[r];
    std::uint32_t local;
    const bool ascii = (table.segmentOf(slot, local).displayLength[local] & detail::kNonAsciiName) == 0;
    wordStartKeysOf(table.searchNameAt(slot), ascii, keys);
  }, out.startLists, out.startBytes, out.startBits, stop);
}

}  // namespace narvo::catalogue::detail
