#pragma once
// The row keys and row readers ContentItem and CatalogIndex share (interned once).
#include <string>
#include <string_view>

#include "app/catalogue/content_item.hpp"
#include "app/core/cache/catalogue_rows.hpp"
#include "app/core/cache/field_value.hpp"

namespace narvo::catalogue {

struct ItemKeys {
  ItemKeys();
  core::RowKey streamId, seriesId, name, title, streamIcon, cover, movieImage, coverBig, backdropPath, categoryId,
      categoryName, rating, rating5, year, releaseDate, release_date, releasedate, added, lastModified, num,
      epgChannelId, containerExtension, type;
};
const ItemKeys& itemKeys();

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
