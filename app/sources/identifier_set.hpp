#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace narvo::sources {

// The id sets of one conversion: an id is the hash, or the next free value after it
// (wrapping inside 31 bits, never 0).
class IdentifierSet {
 public:
  std::uint32_t claim(std::uint32_t hash);
  // Brings the slot claim(hash) looks at first into the cache: for claims a few steps ahead.
  void prefetch(std::uint32_t hash) const noexcept;
  std::size_t size() const noexcept { return count_; }
  // Room for n ids at a low load, so that claiming them never rehashes and rarely probes.
  void reserve(std::size_t n);

 private:
  void rehash(std::size_t slots);
  static std::uint32_t slotOf(std::uint32_t v, std::uint32_t mask) noexcept { return (v * 0x9E3779B1u) & mask; }
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace narvo::sources
