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
  std::string ids;                          // empty when numericIds holds the ids
  std::vector<std::uint32_t> nameStart;     // rows + 1 offsets into names
  std::vector<std::uint32_t> compactStart;  // rows + 1 offsets into compacts
  std::vector<std::uint32_t> idStart;       // rows + 1 offsets into ids (empty with numericIds)
  // The ids as numbers when every id of the segment is a plain decimal below 10^9 (no sign, no
  // leading zero), so printing one gives its text back: most lists number their items.
  std::vector<std::uint32_t> numericIds;
  std::vector<std::uint16_t> displayLength; // display name characters (capped at 32767) | kNonAsciiName
  // Index into ItemTable::categories: 16 bits when the table has at most 65,536 categories (then
  // category is empty), else 32.
  std::vector<std::uint32_t> category;
  std::vector<std::uint16_t> smallCategory;
  std::size_t rows() const noexcept { return displayLength.size(); }
};

}  // namespace detail

}  // namespace narvo::catalogue
