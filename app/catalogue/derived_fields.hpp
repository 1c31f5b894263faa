#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"

namespace narvo::catalogue {

namespace detail {

// The fields of one item derived on first read; `done` marks the ones computed.
struct DerivedFields {
  std::uint32_t done = 0;
  std::string id, key, progressId, name, displayName, searchName, compact, categoryName, categoryDisplayName;
  std::optional<std::string> posterUrl, backdropUrl, categoryId, number, epgChannelId;
  std::optional<double> rating;
  std::optional<int> year;
  std::optional<AddedAt> addedAt;
};

}  // namespace detail

}  // namespace narvo::catalogue
