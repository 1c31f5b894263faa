#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace narvo::library::detail {

// A verdict of the headers check that is not a failure of its own: a 416 reply, with the total
// it named.
struct RangeNotSatisfiable : std::runtime_error {
  explicit RangeNotSatisfiable(std::optional<std::int64_t> t) : std::runtime_error("416"), total(t) {}
  std::optional<std::int64_t> total;
};

}  // namespace narvo::library::detail
