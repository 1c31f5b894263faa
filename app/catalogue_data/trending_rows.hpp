#pragma once
// The rows trending matches and indexes point into.
#include <memory>

#include "app/core/catalogue/catalogue_rows.hpp"

namespace narvo::catalogue_data {

using TrendingRowsPtr = std::shared_ptr<const core::CatalogueRows>;

}  // namespace narvo::catalogue_data
