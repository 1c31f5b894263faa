#pragma once
#include "app/catalogue/catalog_payload.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue {

// One long list that is still arriving in chunks.
struct CatalogInFlightLoad {
  CatalogInFlightLoad();
  core::Completer<RowsPtr> completer;
  core::Task<RowsPtr> list;  // observed at creation: a failure nobody awaits is not reported
  int waiters = 0;
};

}  // namespace narvo::catalogue
