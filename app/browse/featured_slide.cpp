/*
 * Reads each shown value from the slide first and falls back to the item; a stored 0 still counts
 * as set.
 */
#include "app/browse/featured_slide.hpp"

namespace narvo::browse {

std::optional<double> FeaturedSlide::ratingShown() const { return rating ? rating : item.rating(); }
std::optional<int> FeaturedSlide::yearShown() const { return year ? year : item.year(); }
std::optional<std::string> FeaturedSlide::backdropImage() const { return backdrop ? backdrop : item.backdropUrl(); }

}  // namespace narvo::browse
