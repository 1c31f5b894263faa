#pragma once
// A decoded list in its consecutive parts, as the catalogue delivers it (catalogue_list_delivery.hpp).
#include <cstddef>
#include <vector>

#include "app/catalogue/catalogue_payload.hpp"

namespace narvo::catalogue::detail {

// A decoded list in consecutive parts (a big body is decoded a few megabytes at a time), so that
// each part can go as soon as its rows have been built into chunks.
struct ListParts {
  std::vector<RowsPtr> parts;
  std::vector<std::size_t> ends;  // rows up to the end of each part

  explicit ListParts(std::vector<RowsPtr> list = {}) : parts(std::move(list)) {
    std::size_t total = 0;
    for (const auto& part : parts) ends.push_back(total += part->size());
  }
  std::size_t size() const { return ends.empty() ? 0 : ends.back(); }
  void append(RowsPtr part) {
    ends.push_back(size() + part->size());
    parts.push_back(std::move(part));
  }
};

}  // namespace narvo::catalogue::detail
