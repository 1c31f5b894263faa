/*
 * Converts in both directions by walking the value tree, calling itself for each list element and
 * map entry, so the call depth follows the nesting of the input.
 */
#include "app/core/errors/json_value.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace narvo::core {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

EncodableValue fromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return EncodableValue();
    case nlohmann::json::value_t::boolean:
      return EncodableValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return EncodableValue(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      // Casting a larger value to int64 would turn it negative. 9223372036854775807 stays an
      // integer, while 9223372036854775808 becomes a double, which may round neighbouring values.
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return EncodableValue(static_cast<double>(u));
      return EncodableValue(static_cast<std::int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
      return EncodableValue(j.get<double>());
    case nlohmann::json::value_t::string:
      return EncodableValue(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      EncodableList list;
      list.reserve(j.size());
      for (const auto& e : j) list.push_back(fromJson(e));
      return EncodableValue(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      EncodableMap map;
      for (auto it = j.begin(); it != j.end(); ++it) map[it.key()] = fromJson(it.value());
      return EncodableValue(std::move(map));
    }
    // Binary and discarded JSON values end up here and become null.
    default:
      return EncodableValue();
  }
}

nlohmann::json toJson(const EncodableValue& v) {
  // The branches are chosen at compile time for each alternative of the variant. One without a
  // branch of its own lands in the last, so nlohmann must be able to build JSON from it or the
  // code does not compile.
  return std::visit(
      [](const auto& x) -> nlohmann::json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          // Made explicitly an array, because a default json is null and an empty list must give
          // [].
          auto a = nlohmann::json::array();
          for (const auto& e : x) a.push_back(toJson(e));
          return a;
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          // For the same reason an empty map gives {} and not null.
          auto o = nlohmann::json::object();
          for (const auto& [k, e] : x) o[k] = toJson(e);
          return o;
        } else {
          return nlohmann::json(x);
        }
      },
      static_cast<const engine::EncodableVariant&>(v));
}

}  // namespace narvo::core
