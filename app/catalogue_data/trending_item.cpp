/*
 * Converts a trending entry between its JSON object and the struct. Reading is strict about
 * numbers and lenient about absent members, which get defaults, and it accepts a second name for
 * the title, original title and media type.
 */
#include "app/catalogue_data/trending_item.hpp"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "app/catalogue_data/json_fields.hpp"
#include "app/core/errors/exception.hpp"

namespace narvo::catalogue_data {

using engine::EncodableMap;
using engine::EncodableValue;

TrendingItem TrendingItem::fromJson(const EncodableValue& value) {
  if (!value.is<EncodableMap>()) throw core::FormatError("A trending entry is not an object");
  // Gives null for an absent member, so the callers choose the default; a present one of another
  // type throws.
  auto number = [&](const char* key) -> const EncodableValue* {
    const EncodableValue* v = presentJsonMember(value, key);
    if (v && !v->is<std::int64_t>() && !v->is<double>())
      throw core::FormatError(std::string("\"") + key + "\" of a trending entry is not a number");
    return v;
  };
  auto integer = [&](const char* key) -> std::int64_t {
    const EncodableValue* v = number(key);
    if (!v) return 0;
    if (v->is<std::int64_t>()) return v->asInt();
    const double d = v->asDouble();
    // The bound lies just under the largest int64 (about 9.22e18), because casting a double
    // outside the range is undefined. 7.9 becomes 7; NaN, infinity and larger values become 0.
    return std::isfinite(d) && std::abs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0;
  };
  // The first present key wins, even if its text is empty, so "name" is looked at only without a
  // "title".
  auto text = [&](std::initializer_list<const char*> keys) -> std::optional<std::string> {
    for (const char* key : keys)
      if (const EncodableValue* v = presentJsonMember(value, key)) return jsonTextForm(*v);
    return std::nullopt;
  };
  TrendingItem item;
  item.tmdbId = integer("tmdb_id");
  item.rank = integer("rank");
  item.title = text({"title", "name"}).value_or("");
  // Falls back to the title, which must therefore be read before this.
  item.originalTitle = text({"original_title", "original_name"}).value_or(item.title);
  item.mediaType = text({"media_type", "type"}).value_or("");
  item.posterPath = text({"poster_path"});
  item.backdropPath = text({"backdrop_path"});
  const EncodableValue* vote = number("vote_average");
  item.voteAverage = vote ? vote->asDouble() : 0.0;
  item.releaseDate = text({"release_date"}).value_or("");
  return item;
}

// Writes the names fromJson tries first. An absent picture path keeps its key, with an empty
// value.
EncodableMap TrendingItem::toJson() const {
  auto optional = [](const std::optional<std::string>& v) { return v ? EncodableValue(*v) : EncodableValue(); };
  return EncodableMap{{"tmdb_id", tmdbId},
                      {"rank", rank},
                      {"title", title},
                      {"original_title", originalTitle},
                      {"media_type", mediaType},
                      {"poster_path", optional(posterPath)},
                      {"backdrop_path", optional(backdropPath)},
                      {"vote_average", voteAverage},
                      {"release_date", releaseDate}};
}

}  // namespace narvo::catalogue_data
