/*
 * Builds a new ApiError at each call, with the same fixed texts.
 */
#include "app/core/errors/result.hpp"

namespace narvo::core {

ApiError resultLoadingError() {
  return ApiError("RESULT_LOADING", "Result is still loading", "Aguarde...", std::nullopt, false);
}

}  // namespace narvo::core
