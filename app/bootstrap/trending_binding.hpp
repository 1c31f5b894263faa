#pragma once
// The trending matcher in the start-up: the catalogue hands it the index of every freshly
// loaded movie or series list and clears it with the catalogue state. Main thread only; the
// service outlives the provider.
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/trending_service.hpp"

namespace narvo::bootstrap {

// Fills the provider's resetTrending and feedTrendingIndex hooks (those still empty).
void bindTrending(catalogue::XtreamProviderHooks& hooks, catalogue_data::TrendingService& trending);

}  // namespace narvo::bootstrap
