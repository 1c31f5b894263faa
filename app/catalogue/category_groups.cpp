/*
 * Finds a category's row indexes by a linear walk, comparing names byte for byte.
 */
#include "app/catalogue/category_groups.hpp"

namespace narvo::catalogue {

const std::vector<std::uint32_t>* CategoryGroups::rowsOf(std::string_view name) const {
  for (const auto& [category, indexes] : rowsByCategory)
    if (category == name) return &indexes;
  return nullptr;
}

}  // namespace narvo::catalogue
