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
  std::size_t size() const noexcept { return count_; }
  // Room for n ids at a low load, so that claiming them never rehashes and rarely probes.
  void reserve(std::size_t n);

 private:
  void rehash(std::size_t slots);
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace narvo::sources
