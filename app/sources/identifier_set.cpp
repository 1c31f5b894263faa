/*
 * Hands out distinct non-zero ids from an open-addressing hash table, in which 0 marks a free
 * slot. The table size is a power of two, so a mask can wrap the linear probing.
 */
#include "app/sources/identifier_set.hpp"

#include <utility>

namespace narvo::sources {

std::uint32_t IdentifierSet::claim(std::uint32_t hash) {
  if (slots_.empty()) rehash(1024);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
  std::uint32_t candidate = hash == 0 ? 1 : hash;
  // One walk per candidate: it ends at the candidate (taken: try the next value) or at a free
  // slot, which is where the candidate goes.
  for (std::uint32_t s = slotOf(candidate, mask);; s = (s + 1) & mask) {
    const std::uint32_t v = slots_[s];
    if (v == 0) {
      slots_[s] = candidate;
      break;
    }
    if (v == candidate) {
      // After 0x7FFFFFFF the mask gives 0, which would read as a free slot, so counting goes on at
      // 1.
      candidate = (candidate + 1) & 0x7FFFFFFFu;
      if (candidate == 0) candidate = 1;
      // One less, since the loop's own step adds one before the next look.
      s = slotOf(candidate, mask) - 1;
    }
  }
  // Free slots must remain or the walk above would not end: 1024 slots take 768 ids, and the 769th
  // doubles them.
  if (++count_ * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
  return candidate;
}

void IdentifierSet::prefetch(std::uint32_t hash) const noexcept {
  if (!slots_.empty()) __builtin_prefetch(&slots_[slotOf(hash == 0 ? 1 : hash, static_cast<std::uint32_t>(slots_.size() - 1))], 1);
}

void IdentifierSet::reserve(std::size_t n) {
  std::size_t slots = 1024;
  while (slots < 2 * n) slots *= 2;
  if (slots > slots_.size()) rehash(slots);
}

void IdentifierSet::rehash(std::size_t slots) {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(slots, 0);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots - 1);
  for (std::uint32_t v : old) {
    if (v == 0) continue;
    std::uint32_t s = slotOf(v, mask);
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = v;
  }
}

}  // namespace narvo::sources
