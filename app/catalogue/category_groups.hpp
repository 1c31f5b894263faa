#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue/catalogue_payload.hpp"

namespace narvo::catalogue {

// Raw rows grouped by server category.
struct CategoryGroups {
  RowsPtr rows;  // the list the indexes point into
  // Category name -> its row indexes in catalogue order; names in the order first met, with
  // "Favoritos" added last (or left in place when a server category has that name).
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> rowsByCategory;
  std::vector<std::string> orderedNames;  // every name of rowsByCategory in display order
  // The row indexes of a name; null when there is no such category.
  const std::vector<std::uint32_t>* rowsOf(std::string_view name) const;
};

}  // namespace narvo::catalogue
