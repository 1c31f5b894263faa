// The index's search: the tiers and the walk that ranks a query's candidates over the byte-pair
// postings (catalogue_search_postings.cpp builds them).
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/catalogue_search_postings.hpp"
#include "app/catalogue/content_item_fields.hpp"
#include "app/catalogue/item_segment.hpp"
#include "app/catalogue/item_table.hpp"
#include "app/catalogue/kind_postings.hpp"
#include "app/catalogue/posting_lists.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"

namespace narvo::catalogue {

namespace {

// Tier -1 sorts after every real tier.
constexpr std::uint64_t searchRank(int tier) noexcept { return tier < 0 ? 8 : static_cast<std::uint64_t>(tier); }

bool indexContains(std::string_view text, std::string_view part) noexcept {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  if (part.size() == 1) return std::memchr(text.data(), part[0], text.size()) != nullptr;
  // A name is short: a plain loop beats memmem's set-up.
  if (text.size() <= 64) {
    const char first = part[0];
    const std::size_t last = text.size() - part.size();
    for (std::size_t i = 0; i <= last; ++i)
      if (text[i] == first && std::memcmp(text.data() + i + 1, part.data() + 1, part.size() - 1) == 0) return true;
    return false;
  }
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// Sort keys: rank, display-name length, slot, so equal tiers and lengths keep catalogue order.
std::uint64_t rankKey(int tier, std::uint32_t displayLength, std::uint32_t slot) noexcept {
  return (searchRank(tier) << 56) | (static_cast<std::uint64_t>(displayLength) << 32) | slot;
}

void keepBest(std::vector<std::uint64_t>& keys) {
  if (keys.size() > kMaxSearchResultsPerKind) {
    std::nth_element(keys.begin(), keys.begin() + kMaxSearchResultsPerKind, keys.end());
    keys.resize(kMaxSearchResultsPerKind);
  }
  std::sort(keys.begin(), keys.end());
}

}  // namespace

// ---- tiers ----------------------------------------------------------------------------------------

namespace {

// The distance over code points x and y (x the longer), rows over x, columns over y.
std::size_t editDistanceOf(std::u32string_view x, std::u32string_view y, std::size_t limit, std::size_t* previous,
                           std::size_t* current) {
  for (std::size_t j = 0; j <= y.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    current[0] = i;
    std::size_t smallest = current[0];
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t substitute = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
      smallest = std::min(smallest, current[j]);
    }
    if (smallest > limit) return limit + 1;
    std::swap(previous, current);
  }
  return previous[y.size()];
}

}  // namespace

std::size_t editDistanceWithin(std::string_view a, std::string_view b, std::size_t limit) {
  if (a == b) return 0;
  // Words are short: their code points and rows fit on the stack, which the search's grading of
  // near-length names asks for word after word.
  constexpr std::size_t kShort = 64;
  if (a.size() <= kShort && b.size() <= kShort) {
    char32_t x[kShort], y[kShort];
    std::size_t xn = 0, yn = 0;
    for (std::size_t i = 0, n = 0; i < a.size(); i += n) x[xn++] = decodeAt(a, i, n);
    for (std::size_t i = 0, n = 0; i < b.size(); i += n) y[yn++] = decodeAt(b, i, n);
    if (xn == 0) return yn;
    if (yn == 0) return xn;
    if ((xn > yn ? xn - yn : yn - xn) > limit) return limit + 1;
    std::size_t previous[kShort + 1], current[kShort + 1];
    return xn >= yn ? editDistanceOf({x, xn}, {y, yn}, limit, previous, current)
                    : editDistanceOf({y, yn}, {x, xn}, limit, previous, current);
  }
  std::u32string x, y;
  for (std::size_t i = 0, n = 0; i < a.size(); i += n) x += decodeAt(a, i, n);
  for (std::size_t i = 0, n = 0; i < b.size(); i += n) y += decodeAt(b, i, n);
  if (x.empty()) return y.size();
  if (y.empty()) return x.size();
  const std::size_t difference = x.size() > y.size() ? x.size() - y.size() : y.size() - x.size();
  if (difference > limit) return limit + 1;
  if (x.size() < y.size()) std::swap(x, y);
  std::vector<std::size_t> previous(y.size() + 1), current(y.size() + 1);
  return editDistanceOf(x, y, limit, previous.data(), current.data());
}

namespace {

// What the tiers need of the query, made once per search.
struct TierQuery {
  std::string_view q, cq;
  const std::vector<std::string_view>& tokens;
  std::size_t qLength, cqLength;
};

// A token is made of word characters, so it begins a word exactly where it occurs after a
// non-word character or at the start; scanning for that needs no word list.
bool wordStartsAt(std::string_view name, bool nameAscii, std::size_t p) noexcept {
  if (p == 0) return true;
  if (nameAscii) return !detail::isAsciiWord(name[p - 1]);
  std::size_t length = 0;
  return !isWordCodePoint(decodeBefore(name, p, length));
}

bool beginsAWord(std::string_view name, bool nameAscii, std::string_view token) noexcept {
  for (std::size_t p = name.find(token); p != std::string_view::npos; p = name.find(token, p + 1))
    if (wordStartsAt(name, nameAscii, p)) return true;
  return false;
}

// tokensInside: the caller has already found every token in cn.
int tierOf(const TierQuery& query, std::string_view name, std::string_view cn, bool nameAscii, bool tokensInside = false) {
  const std::string_view q = query.q, cq = query.cq;
  const auto& tokens = query.tokens;
  if (tokens.empty()) return -1;
  if (name.size() == q.size() && name == q) return 0;
  if (name.starts_with(q)) return 1;
  if (query.cqLength >= 3) {
    if (cn == cq) return 0;
    if (cn.starts_with(cq)) return 1;
  }
  bool allInside = true;
  for (std::size_t t = 0; t < tokens.size() && !tokensInside; ++t)
    if (!indexContains(cn, tokens[t])) {
      allInside = false;
      break;
    }
  const std::size_t qLength = query.qLength;
  const std::size_t nameLength = nameAscii ? name.size() : characterCount(name);
  const bool nearLength = qLength >= 4 && nameLength <= 3 * qLength;
  if (!allInside && !nearLength) return -1;

  auto wordStartAt = [&](std::size_t p) { return wordStartsAt(name, nameAscii, p); };
  bool everyTokenStartsAWord = true;
  for (std::string_view token : tokens)
    if (!beginsAWord(name, nameAscii, token)) {
      everyTokenStartsAWord = false;
      break;
    }
  if (everyTokenStartsAWord) return 2;

  const std::size_t at = name.find(q);
  if (at != std::string_view::npos) {
    // q equals a word: q is one token, and it occurs between two non-word characters.
    bool wholeWord = false;
    if (tokens.size() == 1 && tokens[0].size() == q.size()) {
      for (std::size_t p = at; p != std::string_view::npos && !wholeWord; p = name.find(q, p + 1)) {
        const std::size_t end = p + q.size();
        std::size_t length = 0;
        const bool endsWord = end == name.size() || (nameAscii ? !detail::isAsciiWord(name[end])
                                                               : !isWordCodePoint(decodeAt(name, end, length)));
        wholeWord = endsWord && wordStartAt(p);
      }
    }
    if (wholeWord) return 3;
    if (at > 0) {
      std::size_t length = 0;
      if (!isWordCodePoint(decodeBefore(name, at, length))) return 4;
    }
    if (static_cast<double>(qLength) >= 0.4 * static_cast<double>(nameLength)) return 4;
    if (qLength >= 4) return 5;
    return -1;
  }
  if (query.cqLength >= 4 && indexContains(cn, cq)) return 4;
  if (tokens.size() >= 2 && allInside) return 6;
  if (nearLength) {
    const std::size_t allowed = qLength >= 7 ? 2 : 1;
    bool close = false;
    forEachSearchTokenOf(name, nameAscii, [&](std::string_view word) {
      const std::size_t wordLength = characterCount(word);
      const std::size_t difference = wordLength > qLength ? wordLength - qLength : qLength - wordLength;
      close = difference <= allowed && editDistanceWithin(word, q, allowed) <= allowed;
      return !close;
    });
    if (close) return 7;
  }
  return -1;
}

}  // namespace

int searchMatchTier(std::string_view name, std::string_view cn, std::string_view q, std::string_view cq,
                    const std::vector<std::string_view>& tokens) {
  const TierQuery query{q, cq, tokens, characterCount(q), characterCount(cq)};
  return tierOf(query, name, cn, !hasNonAscii(name));
}

int searchMatchTier(std::string_view name, std::string_view q, const std::vector<std::string_view>& tokens) {
  return searchMatchTier(name, compactName(name), q, compactName(q), tokens);
}

std::vector<ContentItem> rankMatches(const std::vector<ContentItem>& items, std::string_view q,
                                     const std::vector<std::string_view>& tokens) {
  const std::string cq = compactName(q);
  std::vector<std::uint64_t> keys;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view cn = items[i].compactSearchName();
    bool kept = true;
    for (std::string_view token : tokens) kept = kept && indexContains(cn, token);
    if (!kept) continue;
    const int tier = searchMatchTier(items[i].searchName(), cn, q, cq, tokens);
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(characterCount(items[i].displayName()), 0xFFFFFF));
    keys.push_back(rankKey(tier, length, static_cast<std::uint32_t>(i)));
  }
  keepBest(keys);
  std::vector<ContentItem> out;
  out.reserve(keys.size());
  for (std::uint64_t key : keys) out.push_back(items[static_cast<std::uint32_t>(key)]);
  return out;
}

// ---- search postings ----------------------------------------------------------------------------

namespace {

using detail::CandidateStream;
using detail::forEachOf;
using detail::intersectWith;
using detail::pairAt;
using detail::prefixOf;

// The mask of the bytes a prefix of `length` covers (the number is prefixOf's).
std::uint32_t prefixMask(std::size_t length) noexcept {
  std::uint32_t m = 0;
  std::memset(&m, 0xFF, std::min<std::size_t>(4, length));
  return m;
}

// Every old token lies inside some new one: the new query keeps a subset of the old one's rows.
bool narrows(const std::vector<std::string>& before, const std::vector<std::string_view>& now) {
  return std::all_of(before.begin(), before.end(), [&](const std::string& old) {
    return std::any_of(now.begin(), now.end(), [&](std::string_view t) { return t.find(old) != std::string_view::npos; });
  });
}

// A row of a table by slot.
struct RowAt {
  const detail::ItemSegment* segment;
  std::uint32_t local;
  RowAt(const detail::ItemTable& table, std::uint32_t slot) noexcept
      : segment(&table.segments[slot / table.segmentRows]), local(slot % table.segmentRows) {}
  std::string_view compact() const noexcept {
    const std::uint32_t* at = segment->compactStart.data() + local;
    return std::string_view(segment->compacts.data() + at[0], at[1] - at[0] - 1);
  }
  std::string_view name() const noexcept {
    const std::uint32_t* at = segment->nameStart.data() + local;
    return std::string_view(segment->names.data() + at[0], at[1] - at[0]);
  }
  bool ascii() const noexcept { return (segment->displayLength[local] & detail::kNonAsciiName) == 0; }
  // The rows a walk reads lie all over the table: it asks for those a few steps ahead, offsets
  // first, texts once their offsets are in.
  // What a read will use: the name (with its ASCII mark), the compact name, or both. A row
  // asks for no more lines than that, so more rows are on their way at once.
  static constexpr int kName = 1, kCompact = 2;
  void fetchOffsets(int wants) const noexcept {
    if (wants & kName) {
      __builtin_prefetch(segment->nameStart.data() + local);
      __builtin_prefetch(segment->displayLength.data() + local);
    }
    if (wants & kCompact) __builtin_prefetch(segment->compactStart.data() + local);
  }
  void fetchTexts(int wants) const noexcept {
    if (wants & kName) __builtin_prefetch(segment->names.data() + segment->nameStart[local]);
    if (wants & kCompact) __builtin_prefetch(segment->compacts.data() + segment->compactStart[local]);
  }
};

constexpr std::size_t kFetchAhead = 16;
constexpr std::size_t kScanAhead = 24;

// Bits over the rows: the candidates (ranks) whose compact names hold the byte pairs of cq that
// no token holds (all of them when every pair is a token's).
[[gnu::noinline]] std::vector<std::uint64_t> rowsHoldingPairsOf(const detail::KindPostings& k, std::uint32_t rows,
                                                               const std::vector<std::uint32_t>& ranks,
                                                               const TierQuery& query) {
  std::vector<std::uint32_t> left = ranks;
  for (std::size_t i = 0; i + 1 < query.cq.size() && !left.empty(); ++i) {
    const std::uint16_t pair = pairAt(query.cq, i);
    const bool inToken = std::any_of(query.tokens.begin(), query.tokens.end(), [pair](std::string_view t) {
      for (std::size_t j = 0; j + 1 < t.size(); ++j)
        if (pairAt(t, j) == pair) return true;
      return false;
    });
    if (inToken) continue;
    if (const auto* list = k.find(pair)) intersectWith(left, k, *list);
    else left.clear();
  }
  std::vector<std::uint64_t> bits((rows + 63) / 64 + 1, 0);  // never empty: made once
  for (std::uint32_t x : left) bits[x / 64] |= std::uint64_t{1} << (x % 64);
  return bits;
}

// The best 400 of the rows among the candidates that hold every token, graded in rank order.
// Rank order is the order within a tier, so once 400 are kept a later row enters only with a
// better tier than the worst kept one: below tier 2 that needs a prefix, which the walk tests on
// the postings' own bytes before it reads the row; tier 0 kept throughout ends the walk.
// Word-start keys hold a word's first four bytes: a token of up to four is told exactly.
constexpr std::size_t kStartKeyBytes = 4;

// The key the word-start bits of a token are kept under: its first bytes and their count.
std::uint64_t startKeyOf(std::string_view token) noexcept {
  return std::uint64_t{std::min(token.size(), kStartKeyBytes)} << 32 | detail::startKeyAt(token, 0);
}

// The rows (bits by rank) where a word of the search name begins with the token's first four
// bytes (all of it, for a shorter token): the lists of the keys that begin with them.
std::shared_ptr<const std::vector<std::uint64_t>> wordStartBits(const detail::KindPostings& k, std::uint32_t rows,
                                                                 std::string_view t) {
  auto bits = std::make_shared<std::vector<std::uint64_t>>((rows + 63) / 64, 0);
  const auto set = [&b = *bits](std::uint32_t r) { b[r / 64] |= std::uint64_t{1} << (r % 64); };
  const std::uint32_t key = detail::startKeyAt(t, 0);
  const std::size_t shift = 8 * (kStartKeyBytes - std::min(t.size(), kStartKeyBytes));
  auto from = std::lower_bound(k.startLists.begin(), k.startLists.end(), key,
                               [](const detail::KindPostings::List& l, std::uint32_t p) { return l.key < p; });
  for (; from != k.startLists.end() && (std::uint64_t{from->key} >> shift) == (std::uint64_t{key} >> shift); ++from)
    forEachOf(k.startBytes, k.startBits, *from, set);
  return bits;
}

// Bits by rank of the rows whose compact name begins with cq, and of those equal to it.
struct CompactRun {
  std::vector<std::uint64_t> begins, equals;
};

CompactRun compactRunOf(const detail::ItemTable& table, const detail::KindPostings& k, std::string_view cq) {
  const std::uint32_t rows = table.count;
  CompactRun run{std::vector<std::uint64_t>((rows + 63) / 64 + 1, 0), std::vector<std::uint64_t>((rows + 63) / 64 + 1, 0)};
  const auto compactOf = [&](std::uint32_t rank) { return table.compactAt(k.slotOfRank[rank]); };
  const auto from = std::lower_bound(k.byCompact.begin(), k.byCompact.end(), cq,
                                     [&](std::uint32_t r, std::string_view t) { return compactOf(r) < t; });
  const auto past = std::partition_point(from, k.byCompact.end(), [&](std::uint32_t r) { return compactOf(r).starts_with(cq); });
  // Equal names sort first in the run.
  const auto equalPast = std::partition_point(from, past, [&](std::uint32_t r) { return compactOf(r).size() == cq.size(); });
  for (auto it = from; it != past; ++it) run.begins[*it / 64] |= std::uint64_t{1} << (*it % 64);
  for (auto it = from; it != equalPast; ++it) run.equals[*it / 64] |= std::uint64_t{1} << (*it % 64);
  return run;
}

// The first set bit of bits at or after from, or past when none is.
std::uint32_t nextBit(const std::vector<std::uint64_t>& bits, std::uint32_t from, std::uint32_t past) {
  if (from >= past) return past;
  std::size_t w = from / 64;
  std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from % 64));
  while (!word) {
    if (++w * 64 >= past) return past;
    word = bits[w];
  }
  return std::min<std::uint32_t>(past, static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(word)));
}

// The best keys so far, (rank of the tier << 32 | row rank), worst on top.
struct Kept {
  std::vector<std::uint64_t> heap;
  Kept() { heap.reserve(kMaxSearchResultsPerKind + 1); }
  bool full() const { return heap.size() == kMaxSearchResultsPerKind; }
  std::uint64_t worst() const { return full() ? heap.front() : ~std::uint64_t{0}; }  // all ones while not full
  void offer(std::uint64_t key) {
    if (full() && key >= heap.front()) return;
    heap.push_back(key);
    std::push_heap(heap.begin(), heap.end());
    if (heap.size() > kMaxSearchResultsPerKind) {
      std::pop_heap(heap.begin(), heap.end());
      heap.pop_back();
    }
  }
};

// What the first bytes and the compact run say of tiers 0 and 1. They need the name to begin
// with q, or the compact name with cq; tier 0 needs them equal. A name that begins with q has a
// compact name that begins with cq, so the run holds every row of both rules; without the
// compact rules the name's first four bytes narrow it further (a shared tag ("[BR] ") passes
// the compact run but not the name's bytes).
struct PrefixRules {
  static constexpr int kUnsettled = -2;
  const detail::KindPostings& k;
  CompactRun run;
  bool compactRules, shortQ;
  std::uint32_t qMask, qPrefix;
  PrefixRules(const detail::ItemTable& table, const detail::KindPostings& postings, const TierQuery& query)
      : k(postings), run(compactRunOf(table, postings, query.cq)), compactRules(query.cqLength >= 3),
        shortQ(query.q.size() < 4), qMask(prefixMask(query.q.size())), qPrefix(prefixOf(query.q) & qMask) {}
  static bool bitOf(const std::vector<std::uint64_t>& bits, std::uint32_t r) { return (bits[r / 64] >> (r % 64)) & 1; }
  bool mayPrefix(std::uint32_t r) const {
    return bitOf(run.begins, r) && (compactRules || (k.namePrefix[r] & qMask) == qPrefix);
  }
  bool mayEqual(std::uint32_t r) const { return bitOf(run.equals, r) && (compactRules || k.namePrefix[r] == qPrefix); }
  // Tier 0 or 1 when settled without reading the row, else kUnsettled. With the compact rules a
  // compact name that begins with cq grades 1 and one equal to it 0, unless the name itself may
  // begin with q (the name's rules come first). Without them a q under four bytes is begun
  // exactly when the name's first bytes say so, and equalled when the byte past it is the end.
  int settled(std::uint32_t r) const {
    // The first bytes are read only where they decide: most candidates lie outside the run.
    const auto nameMayBegin = [&] { return (k.namePrefix[r] & qMask) == qPrefix; };
    if (compactRules) {
      if (bitOf(run.equals, r)) return nameMayBegin() ? kUnsettled : 0;
      return bitOf(run.begins, r) ? 1 : kUnsettled;
    }
    if (!shortQ || !nameMayBegin()) return kUnsettled;
    return k.namePrefix[r] == qPrefix ? 0 : 1;
  }
};

// The items of the kept keys, best first. The slots lie all over the list: asked for a few
// ahead. An item is its table and slot, so it is made without reading the list of items.
std::vector<ContentItem> itemsOf(const CatalogIndex::KindBuild& b, const detail::KindPostings& k,
                                 std::vector<std::uint64_t>& heap) {
  std::sort(heap.begin(), heap.end());  // keys are distinct: a plain sort beats popping the heap
  std::vector<ContentItem> out;
  out.reserve(heap.size());
  for (std::size_t i = 0; i < heap.size(); ++i) {
    if (i + kFetchAhead < heap.size()) __builtin_prefetch(&k.slotOfRank[static_cast<std::uint32_t>(heap[i + kFetchAhead])]);
    out.emplace_back(b.table, k.slotOfRank[static_cast<std::uint32_t>(heap[i])]);
  }
  return out;
}

// tokenStarts: wordStartBits of each token.
std::vector<ContentItem> rankCandidates(const CatalogIndex::KindBuild& b, const detail::KindPostings& k,
                                        CandidateStream& candidates, const TierQuery& query,
                                        const std::vector<const std::vector<std::uint64_t>*>& tokenStarts) {
  const detail::ItemTable& table = *b.table;
  const std::uint32_t rows = table.count;
  // The rows where every token may begin a word: tier 2 needs them.
  std::vector<std::uint64_t> wordStarts((rows + 63) / 64, ~std::uint64_t{0});
  for (const auto* bits : tokenStarts)
    for (std::size_t w = 0; w < wordStarts.size(); ++w) wordStarts[w] &= (*bits)[w];
  const auto beginsWords = [&wordStarts](std::uint32_t r) { return (wordStarts[r / 64] >> (r % 64)) & 1; };

  Kept kept;
  const PrefixRules rules(table, k, query);
  const auto mayPrefix = [&rules](std::uint32_t r) { return rules.mayPrefix(r); };
  const auto mayEqual = [&rules](std::uint32_t r) { return rules.mayEqual(r); };
  const bool compactRules = rules.compactRules;
  const CompactRun& run = rules.run;
  // With tokens of up to four bytes the word-start bits are exact: a row where every token
  // begins a word and that cannot be a prefix grades 2 without being read.
  std::vector<std::string_view> longTokens;
  for (std::string_view t : query.tokens)
    if (t.size() > kStartKeyBytes) longTokens.push_back(t);
  const bool startsExact = longTokens.empty();
  // A row outside the first pass grades 3 or worse, and 3 to 5 need q inside the name or cq
  // inside the compact name, so its compact name holds every byte pair of cq: the candidates
  // that hold the pairs the tokens' own do not cover, as bits, made when first asked.
  std::vector<std::uint64_t> holdsCq;
  const auto mayHoldCq = [&](std::uint32_t r) {
    if (holdsCq.empty()) holdsCq = rowsHoldingPairsOf(k, rows, candidates.all(), query);
    return (holdsCq[r / 64] >> (r % 64)) & 1;
  };
  // One pass over the candidates; mayBeat(worstKey, r) says whether row r may enter a heap
  // whose top is worstKey (all ones while it is not full). The heap only gets harder to enter,
  // so a row that fails now fails later too: the rows that pass now are queued a few ahead and
  // asked for, offsets first, texts once their offsets are in, and checked again when read.
  // prefixOnly: once the heap is full at tier 2 or better, only the rows of the compact run can
  // enter, and the walk goes over those alone (each holds cq, so every token).
  const auto walk = [&](auto&& mayBeat, bool prefixOnly) {
    constexpr std::size_t kAhead = 2 * kFetchAhead;
    struct Queued {
      std::uint32_t rank;
      int wants;
      RowAt row;
    };
    // The reads below that need only one of the names.
    const auto compactOnly = [&](std::uint32_t r) { return !prefixOnly && query.tokens.size() >= 2 && !mayHoldCq(r); };
    const auto nameOnly = [&](std::uint32_t r) { return !mayPrefix(r) && beginsWords(r); };
    std::array<std::optional<Queued>, kAhead> queue;
    std::size_t head = 0, queued = 0, scan = 0;
    bool inRun = false;
    std::uint32_t runAt = 0;
    for (;;) {
      std::uint64_t worstKey = kept.worst();
      if ((worstKey >> 32) == 0) break;
      while (queued < kAhead) {
        if (!inRun && prefixOnly && (worstKey >> 32) <= 2) {
          inRun = true;
          runAt = candidates.has(scan) ? candidates[scan] : rows;
        }
        std::uint32_t r;
        if (inRun) {
          // Once the worst kept row is a prefix, only an equal one can enter.
          r = nextBit((worstKey >> 32) <= 1 ? run.equals : run.begins, runAt, rows);
          if (r == rows) break;
          runAt = r + 1;
        } else {
          if (!candidates.has(scan)) break;
          // The candidates' slots and prefixes lie a stride apart: asked for well ahead.
          if (candidates.has(scan + kScanAhead)) {
            const std::uint32_t ahead = candidates[scan + kScanAhead];
            __builtin_prefetch(&k.slotOfRank[ahead]);
            if (!compactRules) __builtin_prefetch(&k.namePrefix[ahead]);
          }
          r = candidates[scan++];
        }
        if (!mayBeat(worstKey, r)) continue;
        int settled = rules.settled(r);
        if (settled == PrefixRules::kUnsettled && startsExact && beginsWords(r) && !mayPrefix(r)) settled = 2;
        if (settled != PrefixRules::kUnsettled) {
          kept.offer(static_cast<std::uint64_t>(settled) << 32 | r);
          worstKey = kept.worst();
          continue;
        }
        const RowAt row(table, k.slotOfRank[r]);
        const int wants = compactOnly(r) ? RowAt::kCompact : nameOnly(r) ? RowAt::kName : RowAt::kName | RowAt::kCompact;
        row.fetchOffsets(wants);
        queue[(head + queued++) % kAhead].emplace(Queued{r, wants, row});
      }
      const std::uint64_t worst = worstKey >> 32;
      if (queued == 0 || worst == 0) break;
      const Queued current = *queue[head];
      head = (head + 1) % kAhead;
      --queued;
      if (queued >= kFetchAhead) {
        const Queued& ahead = *queue[(head + kFetchAhead - 1) % kAhead];
        ahead.row.fetchTexts(ahead.wants);
      }
      const std::uint32_t r = current.rank;
      if (!mayBeat(worstKey, r)) continue;
      const RowAt& row = current.row;
      // In the second pass a row of several tokens whose compact name cannot hold cq grades 6
      // when it holds every token (q is not in its name; no token list begins its words), so
      // only its compact name is read.
      if (current.wants == RowAt::kCompact) {
        const std::string_view cn = row.compact();
        if (std::all_of(query.tokens.begin(), query.tokens.end(), [cn](std::string_view t) { return indexContains(cn, t); }))
          kept.offer(std::uint64_t{6} << 32 | r);
        continue;
      }
      const std::string_view name = row.name();
      // A row that cannot be a prefix and whose word starts hold every token's first bytes grades
      // 2 when each longer token does begin a word; only otherwise is its compact name read.
      if (current.wants == RowAt::kName &&
          std::all_of(longTokens.begin(), longTokens.end(), [&](std::string_view t) { return beginsAWord(name, row.ascii(), t); })) {
        kept.offer(std::uint64_t{2} << 32 | r);
        continue;
      }
      const std::string_view cn = row.compact();
      if (worst == 1 && !(name == query.q || (compactRules && cn == query.cq))) continue;
      if (worst == 2 && !(name.starts_with(query.q) || (compactRules && cn.starts_with(query.cq)))) continue;
      if (!std::all_of(query.tokens.begin(), query.tokens.end(), [cn](std::string_view t) { return indexContains(cn, t); }))
        continue;
      kept.offer((searchRank(tierOf(query, name, cn, row.ascii(), true)) << 32) | r);
    }
  };
  // First pass: the rows that can reach tier 2 or better.
  walk([&](std::uint64_t worstKey, std::uint32_t r) {
    const std::uint64_t worst = worstKey >> 32;
    if (worst == 1) return mayEqual(r);
    return worst == 2 ? mayPrefix(r) : mayPrefix(r) || beginsWords(r);
  }, true);
  // Second pass, unless 400 of tier 2 or better are in: the others, whose tier is 3 or worse. A
  // row enters below the heap's top: a better tier, or the same tier at an earlier rank.
  if (!kept.full() || (kept.heap.front() >> 32) > 2)
    walk([&](std::uint64_t worstKey, std::uint32_t r) {
      if (mayPrefix(r) || beginsWords(r)) return false;
      const std::uint64_t worst = worstKey >> 32;
      const std::uint64_t need = r < static_cast<std::uint32_t>(worstKey) ? worst : worst - 1;
      if (need < 3) return false;
      return need > 5 || mayHoldCq(r);
    }, false);
  return itemsOf(b, k, kept.heap);
}

}  // namespace

void CatalogIndex::indexForSearch(const Build& build) {
  if (!build.search) return;
  {
    std::lock_guard lock(build.search->mutex);
    if (build.search->postings || build.search->building || build.search->retired) return;
    build.search->building = true;
  }
  auto postings = std::make_shared<detail::SearchPostings>();
  // A build that a later one replaced is searched by no one that matters: its postings are not
  // worth the CPU the new build's own need.
  for (int k = 0; k < 3 && !build.search->retired; ++k)
    detail::buildKindPostings(build.kinds[k], postings->kinds[k], build.search->retired);
  std::lock_guard lock(build.search->mutex);
  build.search->building = false;
  if (!build.search->retired) build.search->postings = std::move(postings);
}

bool CatalogIndex::searchIndexed() const {
  if (!build_->search) return false;
  std::lock_guard lock(build_->search->mutex);
  return build_->search->postings != nullptr;
}

std::size_t CatalogIndex::searchIndexBytes() const {
  if (!build_->search) return 0;
  std::lock_guard lock(build_->search->mutex);
  if (!build_->search->postings) return 0;
  std::size_t total = 0;
  for (const auto& k : build_->search->postings->kinds) total += k.memory();
  return total;
}

std::vector<ContentItem> CatalogIndex::rankKind(const KindBuild& b, std::string_view q, std::string_view cq,
                                                const std::vector<std::string_view>& tokens) {
  const detail::ItemTable& table = *b.table;
  if (table.count == 0) return {};
  // Scan for the longest token; the others are checked in each hit's own compact name.
  std::size_t longest = 0;
  for (std::size_t t = 1; t < tokens.size(); ++t)
    if (tokens[t].size() > tokens[longest].size()) longest = t;
  const std::string_view lead = tokens[longest];
  const TierQuery query{q, cq, tokens, characterCount(q), characterCount(cq)};
  std::vector<std::uint64_t> keys;
  for (std::size_t s = 0; s < table.segments.size(); ++s) {
    const detail::ItemSegment& segment = table.segments[s];
    const auto base = static_cast<std::uint32_t>(s * table.segmentRows);
    const char* all = segment.compacts.data();
    const std::size_t total = segment.compacts.size();
    const auto& starts = segment.compactStart;
    const auto rows = static_cast<std::uint32_t>(segment.rows());
    std::size_t from = 0;
    std::uint32_t local = 0;
    while (from < total) {
      const void* hit = memmem(all + from, total - from, lead.data(), lead.size());
      if (!hit) break;
      const auto at = static_cast<std::uint32_t>(static_cast<const char*>(hit) - all);
      // Hits come in order: gallop forward from the last row to the one holding `at`.
      std::uint32_t step = 1;
      while (local + step < rows && starts[local + step] <= at) step *= 2;
      const auto last = std::min<std::uint32_t>(local + step, rows);
      local = static_cast<std::uint32_t>(
          std::upper_bound(starts.begin() + local + step / 2, starts.begin() + last, at) - starts.begin() - 1);
      from = starts[local + 1];
      const std::string_view cn(all + starts[local], starts[local + 1] - starts[local] - 1);
      bool kept = true;
      for (std::size_t t = 0; t < tokens.size() && kept; ++t)
        if (t != longest) kept = indexContains(cn, tokens[t]);
      if (!kept) continue;
      const std::uint16_t display = segment.displayLength[local];
      const std::string_view name =
          std::string_view(segment.names).substr(segment.nameStart[local], segment.nameStart[local + 1] - segment.nameStart[local]);
      const int tier = tierOf(query, name, cn, (display & detail::kNonAsciiName) == 0, true);
      keys.push_back(rankKey(tier, display & ~detail::kNonAsciiName, base + local));
    }
  }
  keepBest(keys);
  std::vector<ContentItem> out;
  out.reserve(keys.size());
  for (std::uint64_t key : keys) out.push_back(b.items[static_cast<std::uint32_t>(key)]);
  return out;
}

CatalogSearchResult CatalogIndex::search(std::string_view query) const { return searchIn(*build_, query); }

CatalogSearchResult CatalogIndex::searchIn(const Build& build, std::string_view query) {
  const auto kind = [&build](TipoDeItem k) -> const KindBuild& { return build.kinds[static_cast<int>(k)]; };
  const std::string q(trimM3uText(normalizeSearchText(query)));
  if (characterCount(q) < 2) return {};
  const std::vector<std::string_view> tokens = tokenizeSearchText(q);
  if (tokens.empty()) return {};
  const std::string cq = compactName(q);
  std::shared_ptr<const detail::SearchPostings> postings;
  std::shared_ptr<const detail::KeptRows> last;
  if (build.search) {
    std::lock_guard lock(build.search->mutex);
    postings = build.search->postings;
    last = build.search->last;
  }
  CatalogSearchResult out;
  if (postings) {
    const bool narrowed = last && narrows(last->tokens, tokens);
    auto kept = std::make_shared<detail::KeptRows>();
    kept->tokens.assign(tokens.begin(), tokens.end());
    const TierQuery tierQuery{q, cq, tokens, characterCount(q), characterCount(cq)};
    std::vector<ContentItem>* lists[3] = {&out.movies, &out.series, &out.channels};
    for (int k = 0; k < 3; ++k) {
      CandidateStream candidates(postings->kinds[k], build.kinds[k].table->count, tokens,
                                 narrowed && last->complete[k] ? &last->ranks[k] : nullptr);
      std::vector<const std::vector<std::uint64_t>*> tokenStarts;
      for (std::string_view t : tokens) {
        const std::uint64_t key = startKeyOf(t);
        auto& mine = kept->starts[k];
        auto found = std::find_if(mine.begin(), mine.end(), [key](const auto& s) { return s.key == key; });
        if (found == mine.end() && last) {
          auto before = std::find_if(last->starts[k].begin(), last->starts[k].end(), [key](const auto& s) { return s.key == key; });
          if (before != last->starts[k].end()) found = mine.insert(mine.end(), *before);
        }
        if (found == mine.end())
          found = mine.insert(mine.end(), {key, wordStartBits(postings->kinds[k], build.kinds[k].table->count, t)});
        tokenStarts.push_back(found->bits.get());
      }
      *lists[k] = rankCandidates(build.kinds[k], postings->kinds[k], candidates, tierQuery, tokenStarts);
      // Only a whole set of candidates serves the next keystroke.
      kept->complete[k] = candidates.complete();
      if (kept->complete[k]) kept->ranks[k] = candidates.take();
    }
    std::lock_guard lock(build.search->mutex);
    build.search->last = std::move(kept);
    return out;
  }
  out.movies = rankKind(kind(TipoDeItem::filme), q, cq, tokens);
  out.series = rankKind(kind(TipoDeItem::serie), q, cq, tokens);
  out.channels = rankKind(kind(TipoDeItem::canal), q, cq, tokens);
  return out;
}

}  // namespace narvo::catalogue
