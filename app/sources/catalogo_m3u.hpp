#pragma once
// The playlist index of one M3U link account: category and list rows in the shape player_api
// answers (CatalogueRows, shared as they are with the pseudo host and the persistent cache),
// the stream addresses, the series with their episodes and the guide address of the header.
//
// Threads: built by LeitorDaListaM3u (on a worker for big lists), then read-only; any number
// of threads may read it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/sources/stream_url_table.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::sources {

struct EpisodioM3u {
  std::int64_t id = 0;
  int season = 0;
  int episodeNumber = 0;
  std::string title;
  std::string extension;
  std::string image;
  double duration = -1;
};

struct SerieM3u {
  std::int64_t id = 0;
  std::string name;
  std::string group;
  std::optional<std::string> categoryId;
  std::string cover;
  std::vector<EpisodioM3u> episodes;
};

class CatalogoM3u {
 public:
  using Rows = std::shared_ptr<const core::CatalogueRows>;

  Rows liveCategories;
  Rows vodCategories;
  Rows seriesCategories;
  Rows live;
  Rows vod;
  Rows series;
  std::shared_ptr<const StreamUrlTable> streamUrls;
  std::optional<std::string> guideUrl;
  std::unordered_map<std::int64_t, SerieM3u> seriesById;
  // (movie stream id, its row index in `vod`), sorted by id.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> vodById;
  // Entries whose address had a scheme the player does not take; they were left out.
  std::size_t droppedEntries = 0;
  std::string firstDroppedScheme;

  CatalogoM3u();

  bool isEmpty() const noexcept;
  // The get_series_info answer for a series id, or nullopt.
  std::optional<engine::EncodableMap> seriesInfo(std::string_view seriesId) const;
  // The get_vod_info answer for a movie id, or nullopt.
  std::optional<engine::EncodableMap> vodInfo(std::string_view movieId) const;
  // The rows themselves without a category (or an empty one); otherwise a new list of the
  // rows whose "category_id", as text, equals it.
  static Rows streamsInCategory(const Rows& rows, std::optional<std::string_view> categoryId);
};

// The decimal id of a text exactly as ids are written ("12", not "012" or "+12"), or nullopt.
std::optional<std::int64_t> parseCanonicalId(std::string_view text) noexcept;

}  // namespace narvo::sources
