#pragma once
// The row keys ContentItem and CatalogIndex share, interned once.
#include "app/core/catalogue/catalogue_rows.hpp"

namespace narvo::catalogue {

struct ItemKeys {
  ItemKeys();
  core::RowKey streamId, seriesId, name, title, streamIcon, cover, movieImage, coverBig, backdropPath, categoryId,
      categoryName, rating, rating5, year, releaseDate, release_date, releasedate, added, lastModified, num,
      epgChannelId, containerExtension, type;
};
const ItemKeys& itemKeys();

}  // namespace narvo::catalogue
