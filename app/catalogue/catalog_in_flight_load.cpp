#include "app/catalogue/catalog_in_flight_load.hpp"

#include <utility>

namespace narvo::catalogue {

namespace {

// A failure of the list nobody awaits is dropped here, never reported as unobserved.
core::Task<RowsPtr> observedList(core::Task<RowsPtr> list) {
  try {
    co_return co_await std::move(list);
  } catch (...) {
    co_return nullptr;
  }
}

}  // namespace

CatalogInFlightLoad::CatalogInFlightLoad() : list(completer.task()) {
  core::detach(observedList(list), "CatalogInFlightLoad");
}

}  // namespace narvo::catalogue
