#pragma once
#include <cstddef>

namespace narvo::ui_kit {

// The cells of a grid from `start` up to, not including, `end`.
struct IndexRange {
  std::size_t start = 0, end = 0;  // [start, end)
  bool empty() const { return end <= start; }
  bool contains(std::size_t i) const { return i >= start && i < end; }
};

}  // namespace narvo::ui_kit
