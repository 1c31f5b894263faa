#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narvo::catalogue {

namespace detail {

// The top bit of ItemTable::displayLength: the search name is not pure ASCII.
inline constexpr std::uint16_t kNonAsciiName = 0x8000;

// The precomputed texts of a run of consecutive slots (one chunk of the parallel build).
struct ItemSegment {
  std::string names;                        // the search names, back to back
  std::string compacts;                     // each compact name followed by '\x01'
  std::string ids;
  std::vector<std::uint32_t> nameStart;     // rows + 1 offsets into names
  std::vector<std::uint32_t> compactStart;  // rows + 1 offsets into compacts
  std::vector<std::uint32_t> idStart;       // rows + 1 offsets into ids
  std::vector<std::uint16_t> displayLength; // display name characters (capped at 32767) | kNonAsciiName
  std::vector<std::uint32_t> category;      // index into ItemTable::categories
  std::size_t rows() const noexcept { return displayLength.size(); }
};

}  // namespace detail

}  // namespace narvo::catalogue
