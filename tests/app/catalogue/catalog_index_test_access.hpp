#pragma once
// The index's selection count and search postings state as the tests and the index benchmark
// read them: test support, outside the product class.
#include <cstddef>

#include "app/catalogue/catalog_index.hpp"

namespace narvo::catalogue::test {

struct CatalogIndexTestAccess {
  // Selections made since the index was created (a kept list answers without one).
  static std::size_t selectionsMade(const CatalogIndex& i) { return i.selectionsMade_; }
  // Whether the current build's postings are in.
  static bool searchIndexed(const CatalogIndex& i) { return i.searchIndexed(); }
};

}  // namespace narvo::catalogue::test
