#pragma once
// textForm(value): the text that stands for a value inside a log line or an error's text form.
// Texts as they are, booleans as true/false, numbers in their shortest form, types with a
// toString() member through it, lists as "[a, b]", anything streamable through operator<<.
#include <concepts>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace narvo::core {

template <typename T>
std::string textForm(const T& value);

namespace detail {
template <typename T>
concept HasToString = requires(const T& v) {
  { v.toString() } -> std::convertible_to<std::string>;
};
template <typename T>
concept Streamable = requires(std::ostream& out, const T& v) { out << v; };
}  // namespace detail

template <typename T>
std::string textForm(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (detail::HasToString<T>) {
    return value.toString();
  } else if constexpr (requires { typename T::value_type; value.has_value(); *value; }) {
    return value ? textForm(*value) : std::string("null");
  } else if constexpr (requires { value.begin(); value.end(); }) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ", ";
      first = false;
      out += textForm(item);
    }
    return out + "]";
  } else if constexpr (detail::Streamable<T>) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else {
    static_assert(detail::Streamable<T>, "textForm needs toString(), operator<< or a range");
    return {};
  }
}

}  // namespace narvo::core
