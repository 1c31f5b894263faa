/*
 * Defines the item table's constructor and destructor outside its header.
 */
#include "app/catalogue/item_table.hpp"

#include <utility>

#include "app/catalogue/derived_fields.hpp"

namespace narvo::catalogue {

namespace detail {

ItemTable::ItemTable(TipoDeItem k, RowsPtr r, std::uint32_t f, std::uint32_t n)
    : kind(k), rows(std::move(r)), first(f), count(n) {}
// Defaulted here because destroying derived needs the complete DerivedFields, which the header
// only declares.
ItemTable::~ItemTable() = default;

}  // namespace detail

}  // namespace narvo::catalogue
