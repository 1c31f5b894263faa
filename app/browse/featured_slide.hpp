#pragma once
// One slide of the featured carousel: the item and the values filled from its details reply.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/content_item.hpp"

namespace narvo::browse {

struct FeaturedSlide {
  catalogue::ContentItem item;
  std::optional<std::string> backdrop;
  std::optional<std::string> plot;
  std::optional<int> year;
  std::optional<double> rating;
  std::vector<std::string> genres;
  std::optional<std::chrono::seconds> duration;
  std::optional<std::int64_t> seasonCount;
  bool loaded = false;

  explicit FeaturedSlide(catalogue::ContentItem i) : item(std::move(i)) {}
  // The slide's own values, else the item's.
  std::optional<double> ratingShown() const;
  std::optional<int> yearShown() const;
  bool hasOwnBackdrop() const { return backdrop.has_value(); }
  // The image behind the slide: its backdrop, else the item's.
  std::optional<std::string> backdropImage() const;
};

}  // namespace narvo::browse
