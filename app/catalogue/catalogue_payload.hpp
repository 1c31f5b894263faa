#pragma once
#include <memory>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

using RowsPtr = std::shared_ptr<const core::CatalogueRows>;

// A decoded reply: a list of objects as rows, or any other JSON value (never null).
struct CataloguePayload {
  RowsPtr rows;                  // set when the reply is a list whose items are all objects
  engine::EncodableValue value;  // otherwise
  bool isRows() const noexcept { return rows != nullptr; }
};

}  // namespace narvo::catalogue
