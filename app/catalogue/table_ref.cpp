/*
 * Gives back one reference; acquire-release ordering makes the other holders' writes visible
 * before the last one deletes the table.
 */
#include "app/catalogue/table_ref.hpp"

namespace narvo::catalogue {

namespace detail {

void TableRef::release() noexcept {
  if (table_ && table_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete table_;
  table_ = nullptr;
}

}  // namespace detail

}  // namespace narvo::catalogue
