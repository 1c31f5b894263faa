/*
 * Shares one table among many holders through a count kept in the table itself: copying adds to
 * it, moving hands the pointer over, destruction releases.
 */
#pragma once
#include <atomic>
#include <utility>

#include "app/catalogue/item_table.hpp"

namespace narvo::catalogue {

namespace detail {

// A counted reference to a table (one pointer wide, so an item stays 16 bytes).
class TableRef {
 public:
  TableRef() = default;
  explicit TableRef(ItemTable* table) noexcept : table_(table) { retain(); }
  TableRef(const TableRef& o) noexcept : table_(o.table_) { retain(); }
  TableRef(TableRef&& o) noexcept : table_(o.table_) { o.table_ = nullptr; }
  // The by-value parameter serves copy, move and self-assignment: after the swap it holds the old
  // table and releases it on leaving.
  TableRef& operator=(TableRef o) noexcept {
    std::swap(table_, o.table_);
    return *this;
  }
  ~TableRef() { release(); }
  ItemTable* operator->() const noexcept { return table_; }
  ItemTable& operator*() const noexcept { return *table_; }
  ItemTable* get() const noexcept { return table_; }

 private:
  void retain() noexcept {
    if (table_) table_->references.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;
  ItemTable* table_ = nullptr;
};

}  // namespace detail

}  // namespace narvo::catalogue
