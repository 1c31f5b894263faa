#pragma once
// The featured carousel's slides without widgets: filled from the details replies, and their
// meta line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/browse/featured_slide.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::browse {

// Fills a movie slide from the details' "info" map.
void applyMovieInfo(FeaturedSlide& slide, const engine::EncodableMap& info);
// Fills a series slide from "info" and the details' "episodes" value (none when absent).
void applySeriesInfo(FeaturedSlide& slide, const engine::EncodableMap& info, const engine::EncodableValue* episodes);

// The meta line's items in order: rating "7.8" (above 0), year, duration, season count, the
// first two genres joined by " · ". seasons renders the plural message.
struct ItemDaLinhaDoSlide {
  std::string texto;
  bool estrela = false;  // the rating, drawn with the star icon
  bool apagado = false;  // the genres, in the dim colour
};
std::vector<ItemDaLinhaDoSlide> linhaDoSlide(const FeaturedSlide& slide,
                                             const std::function<std::string(std::int64_t)>& seasons);

}  // namespace narvo::browse
