/*
 * Interns each row key's text once, so item code can look up fields by ready-made RowKey values
 * instead of by string.
 */
#include "app/catalogue/item_keys.hpp"

namespace narvo::catalogue {

const ItemKeys& itemKeys() {
  // Built on the first call, which C++ makes thread-safe; later calls return the same object, so
  // the reference stays good until static destruction.
  static const ItemKeys keys;
  return keys;
}

// Key texts are matched exactly, so releaseDate, release_date and releasedate are three separate
// keys for three spellings.
ItemKeys::ItemKeys()
    : streamId(core::internRowKey("stream_id")), seriesId(core::internRowKey("series_id")),
      name(core::internRowKey("name")), title(core::internRowKey("title")),
      streamIcon(core::internRowKey("stream_icon")), cover(core::internRowKey("cover")),
      movieImage(core::internRowKey("movie_image")), coverBig(core::internRowKey("cover_big")),
      backdropPath(core::internRowKey("backdrop_path")), categoryId(core::internRowKey("category_id")),
      categoryName(core::internRowKey("category_name")), rating(core::internRowKey("rating")),
      rating5(core::internRowKey("rating_5based")), year(core::internRowKey("year")),
      releaseDate(core::internRowKey("releaseDate")), release_date(core::internRowKey("release_date")),
      releasedate(core::internRowKey("releasedate")), added(core::internRowKey("added")),
      lastModified(core::internRowKey("last_modified")), num(core::internRowKey("num")),
      epgChannelId(core::internRowKey("epg_channel_id")), containerExtension(core::internRowKey("container_extension")),
      type(core::internRowKey("type")) {}

}  // namespace narvo::catalogue
