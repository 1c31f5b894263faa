/*
 * Answers series, movie and category queries over a playlist index whose fields have already been
 * filled. A series id leads through a hash lookup to the episodes, which are grouped by season; a
 * movie id leads through the sorted vodById pairs to one row of vod. Both queries build nested
 * maps and give nullopt when the id does not parse or is not there. Category filtering is
 * independent of the object and makes a new row list from the one it is handed.
 */
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/sources/catalogo_m3u.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace narvo::sources {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

std::optional<std::int64_t> parseCanonicalId(std::string_view text) noexcept {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports overflow through ec, and the end test turns away trailing characters, so
  // "12a" gives nullopt instead of 12.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  // A zero may only stand alone: "0" passes, while "012", "-0" and "-05" are refused, so each
  // number has one accepted spelling.
  if (text.size() > 1 && (text[0] == '0' || (text[0] == '-' && text[1] == '0'))) return std::nullopt;
  return value;
}

namespace {

// A lenient integer: an optional sign, then digits.
std::optional<std::int64_t> parseInteger(std::string_view text) noexcept {
  // from_chars takes a minus but no plus, so the plus goes first; "+12" and "012" both give 12
  // here.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

EncodableValue textOrNull(const std::optional<std::string>& text) {
  return text ? EncodableValue(*text) : EncodableValue();
}

std::optional<std::string> rowText(const core::CatalogueRows::Row& row, std::string_view key) {
  const core::FieldValue v = row.get(key);
  if (auto t = v.asText()) return std::string(*t);
  return std::nullopt;
}

// The default duration of -1, like NaN, fails the comparison and gives 0; 2.5 gives 3.
std::int64_t durationSeconds(double duration) {
  // Halves away from zero.
  return duration > 0 ? static_cast<std::int64_t>(std::llround(duration)) : 0;
}

}  // namespace

CatalogoM3u::CatalogoM3u() {
  // All six lists share one empty object, so isEmpty can dereference them before a playlist is
  // loaded.
  auto empty = std::make_shared<const core::CatalogueRows>();
  liveCategories = vodCategories = seriesCategories = live = vod = series = empty;
  streamUrls = std::make_shared<const StreamUrlTable>();
}

bool CatalogoM3u::isEmpty() const noexcept { return live->empty() && vod->empty() && series->empty(); }

std::optional<engine::EncodableMap> CatalogoM3u::seriesInfo(std::string_view seriesId) const {
  const auto id = parseInteger(seriesId);
  if (!id) return std::nullopt;
  const auto it = seriesById.find(*id);
  if (it == seriesById.end()) return std::nullopt;
  const SerieM3u& s = it->second;

  // The map puts the seasons in ascending order, while the episodes of one season keep their order
  // in the series. The pointers stay good because s is not changed here.
  std::map<int, std::vector<const EpisodioM3u*>> bySeason;
  for (const EpisodioM3u& e : s.episodes) bySeason[e.season].push_back(&e);

  EncodableList seasons;
  EncodableMap episodes;
  for (const auto& [season, list] : bySeason) {
    seasons.push_back(EncodableMap{{"season_number", season},
                                   {"name", "Season " + std::to_string(season)},
                                   {"episode_count", static_cast<std::int64_t>(list.size())},
                                   {"cover", s.cover}});
    EncodableList items;
    items.reserve(list.size());
    for (const EpisodioM3u* e : list) {
      items.push_back(EncodableMap{
          {"id", std::to_string(e->id)},
          {"episode_num", e->episodeNumber},
          {"title", e->title},
          {"container_extension", e->extension},
          {"info", EncodableMap{{"movie_image", e->image}, {"plot", ""}, {"duration_secs", durationSeconds(e->duration)}}},
          {"custom_sid", ""},
          {"added", "0"},
          {"season", e->season},
          {"direct_source", ""},
      });
    }
    episodes.emplace(std::to_string(season), std::move(items));
  }
  EncodableMap info{{"name", s.name},   {"cover", s.cover},       {"plot", ""},
                    {"genre", s.group}, {"rating", "0"},          {"category_id", textOrNull(s.categoryId)},
                    {"backdrop_path", EncodableList{}}};
  return EncodableMap{{"seasons", std::move(seasons)}, {"info", std::move(info)}, {"episodes", std::move(episodes)}};
}

std::optional<engine::EncodableMap> CatalogoM3u::vodInfo(std::string_view movieId) const {
  const auto id = parseCanonicalId(movieId);
  if (!id) return std::nullopt;
  // The range test has to come before the cast, which would wrap 4294967297 to 1 and find another
  // movie.
  if (*id < 0 || *id > 0x7FFFFFFF) return std::nullopt;
  const auto key = static_cast<std::uint32_t>(*id);
  // A second member of 0 makes this the smallest pair for the key, so the search lands on the
  // first entry with that id. It depends on vodById being sorted.
  const auto it = std::lower_bound(vodById.begin(), vodById.end(), std::pair<std::uint32_t, std::uint32_t>(key, 0));
  if (it == vodById.end() || it->first != key) return std::nullopt;
  // The index is used unchecked, so vodById has to be rebuilt whenever the rows of vod change.
  const core::CatalogueRows::Row row = (*vod)[it->second];
  const std::string name = rowText(row, "name").value_or("");
  const std::string icon = rowText(row, "stream_icon").value_or("");
  EncodableMap info{{"name", name},       {"movie_image", icon},   {"cover_big", icon}, {"plot", ""},
                    {"genre", ""},        {"releasedate", ""},     {"duration_secs", 0}, {"rating", "0"}};
  EncodableMap data{{"stream_id", row.get("stream_id").toEncodable()},
                    {"name", name},
                    {"category_id", row.get("category_id").toEncodable()},
                    {"container_extension", row.get("container_extension").toEncodable()},
                    {"added", "0"},
                    {"direct_source", ""}};
  return EncodableMap{{"info", std::move(info)}, {"movie_data", std::move(data)}};
}

CatalogoM3u::Rows CatalogoM3u::streamsInCategory(const Rows& rows, std::optional<std::string_view> categoryId) {
  if (!categoryId || categoryId->empty() || !rows) return rows;
  const core::RowKey key = core::internRowKey("category_id");
  core::CatalogueRowsBuilder b;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const core::FieldValue v = rows->value(i, key);
    bool match = false;
    if (auto t = v.asText()) {
      match = *t == *categoryId;
    } else if (auto n = v.asInt()) {
      // A category id can be stored as a number too; 7 then matches "7" but not "07".
      match = std::to_string(*n) == *categoryId;
    }
    if (match) b.appendRow((*rows)[i]);
  }
  return std::make_shared<const core::CatalogueRows>(std::move(b).finish());
}

}  // namespace narvo::sources
