#pragma once
// How many values an enum with values 0, 1, 2... has, found by the compiler: a registry table
// that lists one row per value checks its length and order against it, so a value added to the
// enum without its row fails the build. Pure; compile time.
#include <cstddef>
#include <string_view>

namespace narvo::shell {

namespace detail {
// The compiler spells a named value by its name and any other as a cast, "(Enum)8".
template <auto V>
constexpr bool isNamedValue() {
  constexpr std::string_view f = __PRETTY_FUNCTION__;
  constexpr auto igual = f.rfind("= ");
  return igual != std::string_view::npos && f[igual + 2] != '(';
}
}  // namespace detail

template <class E, std::size_t N = 0>
constexpr std::size_t enumCount() {
  if constexpr (N < 256 && detail::isNamedValue<static_cast<E>(N)>()) return enumCount<E, N + 1>();
  else return N;
}

// True when rows[i].*id is value i for every row and the rows cover every value.
template <class E, class Rows, class Id>
constexpr bool listsEveryValueInOrder(const Rows& rows, Id id) {
  if (std::size(rows) != enumCount<E>()) return false;
  std::size_t i = 0;
  for (const auto& row : rows)
    if (static_cast<std::size_t>(row.*id) != i++) return false;
  return true;
}

}  // namespace narvo::shell
