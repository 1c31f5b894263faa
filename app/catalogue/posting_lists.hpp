#pragma once
// Reading a kind's postings lists: in order, intersected, and the stream of a query's candidates
// that the search walk reads as far as it needs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalogue_search_postings.hpp"
#include "app/catalogue/kind_postings.hpp"

namespace narvo::catalogue::detail {

// One gap of a sparse list: seven bits a byte, low bits first, the last byte under 0x80.
inline std::uint32_t readGap(const unsigned char*& p) {
  std::uint32_t gap = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char c = *p++;
    gap |= static_cast<std::uint32_t>(c & 0x7F) << shift;
    if (c < 0x80) return gap;
  }
}

// Calls fn(rank) for each rank of list, ascending.
template <class Fn>
void forEachOf(const std::string& bytes, const std::vector<std::uint64_t>& bits, const detail::KindPostings::List& list,
               Fn&& fn) {
  if (list.dense) {
    const std::uint64_t* w = bits.data() + list.start;
    for (std::uint32_t i = 0, seen = 0; seen < list.count; ++i)
      for (std::uint64_t word = w[i]; word; word &= word - 1, ++seen) fn(i * 64 + static_cast<std::uint32_t>(__builtin_ctzll(word)));
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + list.start;
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const std::uint32_t gap = readGap(p);
    value += gap;
    fn(value);
  }
}

// Keeps the ranks of ranks that are also in list, in place.
inline void intersectWith(std::vector<std::uint32_t>& ranks, const detail::KindPostings& k, const detail::KindPostings::List& list) {
  if (list.dense) {
    const std::uint64_t* w = k.bits.data() + list.start;
    std::size_t write = 0;
    for (std::uint32_t r : ranks)
      if ((w[r / 64] >> (r % 64)) & 1) ranks[write++] = r;
    ranks.resize(write);
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(k.bytes.data()) + list.start;
  std::size_t read = 0, write = 0;
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < list.count && read < ranks.size(); ++i) {
    const std::uint32_t gap = readGap(p);
    value += gap;
    while (read < ranks.size() && ranks[read] < value) ++read;
    if (read < ranks.size() && ranks[read] == value) ranks[write++] = ranks[read++];
  }
  ranks.resize(write);
}

// Reads one list's ranks in order, a gap or a word of bits at a time: head is the rank it is
// at, kPast once the list is read.
struct ListCursor {
  static constexpr std::uint32_t kPast = ~std::uint32_t{0};
  const unsigned char* p = nullptr;   // gap lists
  const std::uint64_t* w = nullptr;   // dense lists
  std::uint32_t left, head = 0, word = 0;
  std::uint64_t bits = 0;
  ListCursor(const detail::KindPostings& k, const detail::KindPostings::List& list) : left(list.count) {
    if (list.dense) {
      w = k.bits.data() + list.start;
      bits = w[0];
    } else {
      p = reinterpret_cast<const unsigned char*>(k.bytes.data()) + list.start;
    }
    step();
  }
  void step() noexcept {
    if (left == 0) {
      head = kPast;
      return;
    }
    --left;
    if (w) {
      while (!bits) bits = w[++word];
      head = word * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      return;
    }
    const std::uint32_t gap = readGap(p);
    head += gap;
  }
  // Whether the list holds r; only for r at or past the last rank asked.
  bool holds(std::uint32_t r) noexcept {
    while (head < r) step();
    return head == r;
  }
};

// A gap list is worth reading beside the leading one while it is at most this many times longer.
constexpr std::size_t kNarrowingLength = 16;

// A kind's candidate ranks, ascending, made as the walk asks for them: every row whose compact
// name holds every token is among them (a row holding all the tokens' byte pairs; the walk checks
// the tokens themselves). They come from the previous query's candidates (before) when the new
// tokens contain the old ones and there are fewer of them than of the rarest pair's rows, else
// from the rarest pair's list (every row when no token has a pair), and are narrowed by the other
// pairs' lists: each bit list, and each gap list at most 16 times longer than the leading one.
// A walk that fills its 400 early reads only the front of each list.
class CandidateStream {
 public:
  CandidateStream(const detail::KindPostings& k, std::uint32_t rows, const std::vector<std::string_view>& tokens,
                  const std::vector<std::uint32_t>* before)
      : rows_(rows) {
    std::vector<const detail::KindPostings::List*> lists;
    for (std::string_view t : tokens)
      for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const auto* list = k.find(pairAt(t, i));
        if (!list) {
          done_ = true;  // a pair no row holds: no candidates
          return;
        }
        lists.push_back(list);
      }
    std::sort(lists.begin(), lists.end(), [](const auto* a, const auto* b) { return a->count != b->count ? a->count < b->count : a < b; });
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::size_t next = 0, leading = rows;
    if (before && (lists.empty() || before->size() <= lists[0]->count)) {
      before_ = before;
      leading = before->size();
    } else if (!lists.empty()) {
      lead_.emplace(k, *lists[0]);
      leading = lists[0]->count;
      next = 1;
    }
    for (; next < lists.size(); ++next) {
      if (lists[next]->dense) dense_.push_back(k.bits.data() + lists[next]->start);
      else if (lists[next]->count <= kNarrowingLength * leading) gaps_.emplace_back(k, *lists[next]);
    }
  }
  // Whether candidate i exists, making candidates up to it.
  bool has(std::size_t i) {
    while (ranks_.size() <= i && !done_) advance();
    return i < ranks_.size();
  }
  std::uint32_t operator[](std::size_t i) const noexcept { return ranks_[i]; }
  // Every candidate, made to the end.
  const std::vector<std::uint32_t>& all() {
    while (!done_) advance();
    return ranks_;
  }
  bool complete() const noexcept { return done_; }
  std::vector<std::uint32_t> take() { return std::move(ranks_); }

 private:
  // Makes the next candidate, or ends the stream.
  void advance() {
    for (;;) {
      std::uint32_t r;
      if (before_) {
        if (beforeAt_ == before_->size()) break;
        r = (*before_)[beforeAt_++];
      } else if (lead_) {
        if (lead_->head == ListCursor::kPast) break;
        r = lead_->head;
        lead_->step();
      } else {
        if (allAt_ == rows_) break;
        r = allAt_++;
      }
      if (accepts(r)) {
        ranks_.push_back(r);
        return;
      }
    }
    done_ = true;
  }
  bool accepts(std::uint32_t r) noexcept {
    for (const std::uint64_t* w : dense_)
      if (!((w[r / 64] >> (r % 64)) & 1)) return false;
    for (ListCursor& c : gaps_)
      if (!c.holds(r)) return false;
    return true;
  }

  std::uint32_t rows_;
  const std::vector<std::uint32_t>* before_ = nullptr;
  std::size_t beforeAt_ = 0;
  std::optional<ListCursor> lead_;
  std::uint32_t allAt_ = 0;
  std::vector<const std::uint64_t*> dense_;
  std::vector<ListCursor> gaps_;
  std::vector<std::uint32_t> ranks_;
  bool done_ = false;
};

}  // namespace narvo::catalogue::detail
