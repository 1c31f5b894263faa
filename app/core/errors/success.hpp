#pragma once
// The successful outcome of a service call, with its value (none for Success<void>); see
// result.hpp.
#include <utility>

namespace narvo::core {

template <typename T = void>
struct Success {
  // Spelled out because clang 14 (the fuzz build) has no parenthesised aggregate initialisation.
  Success() = default;
  Success(T v) : value(std::move(v)) {}
  T value;
};
template <>
struct Success<void> {};
Success() -> Success<void>;
template <typename T>
Success(T) -> Success<T>;

}  // namespace narvo::core
