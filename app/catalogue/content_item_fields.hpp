#pragma once
// The row readers ContentItem and CatalogIndex share; the row keys are ItemKeys (item_keys.hpp).
#include <string>
#include <string_view>

#include "app/catalogue/content_item.hpp"
#include "app/catalogue/item_keys.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/field_value.hpp"

namespace narvo::catalogue {

// The row's id value for the kind ("series_id" for a series, else "stream_id").
core::FieldValue rowIdValue(const core::CatalogueRows::Row& row, TipoDeItem kind);
// "name", else "title".
core::FieldValue rowNameValue(const core::CatalogueRows::Row& row);
// Appends the value's text form (nothing for absent or null) without a temporary for texts
// and whole numbers.
void appendRowText(std::string& out, const core::FieldValue& value);
// Unicode white space and U+FEFF removed from both ends.
std::string_view trimM3uText(std::string_view text) noexcept;
// End of a leading kind prefix of a category name ("Filmes - "), or 0. With the channel and
// "Movies" words and ":" as a separator for display names; without them for row grouping.
std::size_t kindPrefixEnd(std::string_view text, bool withChannelsAndColon) noexcept;

}  // namespace narvo::catalogue
