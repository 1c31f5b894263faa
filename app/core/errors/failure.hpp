#pragma once
// The failed outcome of a service call, with its ApiError; see result.hpp.
#include <utility>

#include "app/core/errors/api_error.hpp"

namespace narvo::core {

// A failed outcome, with its error.
struct Failure {
  Failure(ApiError e) : error(std::move(e)) {}
  ApiError error;
};

}  // namespace narvo::core
