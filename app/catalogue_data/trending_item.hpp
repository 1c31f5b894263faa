#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/encodable_value.hpp"

namespace narvo::catalogue_data {

// One entry of a trending list; immutable.
struct TrendingItem {
  std::int64_t tmdbId = 0;
  std::int64_t rank = 0;
  std::string title;
  std::string originalTitle;
  std::string mediaType;
  std::optional<std::string> posterPath;
  std::optional<std::string> backdropPath;
  double voteAverage = 0.0;
  std::string releaseDate;

  // Reads one JSON object; throws FormatError when "tmdb_id", "rank" or "vote_average" is
  // present but not a number, or when the value is no object.
  static TrendingItem fromJson(const engine::EncodableValue& value);
  engine::EncodableMap toJson() const;
  bool operator==(const TrendingItem&) const = default;
};

}  // namespace narvo::catalogue_data
