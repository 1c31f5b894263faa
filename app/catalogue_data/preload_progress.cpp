/*
 * Turns the preload step into a clamped fraction and a whole percentage; step 3 gives 0.375 and
 * then 38.
 */
#include "app/catalogue_data/preload_progress.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::catalogue_data {

double PreloadProgress::fraction() const {
  if (done) return 1.0;
  return std::clamp(static_cast<double>(step) / kPreloadLastStep, 0.0, 1.0);
}

int PreloadProgress::percent() const { return static_cast<int>(std::round(fraction() * 100)); }

}  // namespace narvo::catalogue_data
