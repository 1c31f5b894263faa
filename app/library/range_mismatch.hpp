#pragma once
#include <stdexcept>

namespace narvo::library::detail {

// A verdict of the headers check that is not a failure of its own: the partial reply starts
// elsewhere than the offset asked for.
struct RangeMismatch : std::runtime_error {
  RangeMismatch() : std::runtime_error("The partial reply does not start at the offset asked for") {}
};

}  // namespace narvo::library::detail
