#pragma once
// Whether the mirror's file is open, as the tests read it: test support, outside the product class.
#include "app/catalogue_data/content_database.hpp"

namespace narvo::catalogue_data::test {

struct ContentDatabaseTestAccess {
  static bool isOpen(const ContentDatabase& d) { return d.db_ != nullptr; }
};

}  // namespace narvo::catalogue_data::test
