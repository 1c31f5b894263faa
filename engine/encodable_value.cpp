/*
 * Reads members out of dynamically typed values and renders whole values as text for debugging.
 * The fallback readers all look their key up through find and check the kind before converting, so
 * a value that is not a map, a missing key and a member of the wrong kind all end in the fallback
 * instead of an exception. The text form walks nested lists and maps recursively into one shared
 * stream.
 */
#include "engine/encodable_value.hpp"

#include <sstream>

namespace narvo::engine {

double EncodableValue::asDouble() const {
  if (auto* i = std::get_if<std::int64_t>(this)) return static_cast<double>(*i);
  // Throws std::bad_variant_access for anything but a double, integers having been handled above.
  return std::get<double>(*this);
}

const EncodableValue* EncodableValue::find(const std::string& key) const {
  auto* map = std::get_if<EncodableMap>(this);
  if (!map) return nullptr;
  auto it = map->find(key);
  // The pointer refers into this value's own map, so it must not be used after that entry or the
  // map is gone.
  return it == map->end() ? nullptr : &it->second;
}

double EncodableValue::doubleOr(const std::string& key, double fallback) const {
  auto* v = find(key);
  if (v && (v->is<double>() || v->is<std::int64_t>())) return v->asDouble();
  return fallback;
}

std::int64_t EncodableValue::intOr(const std::string& key, std::int64_t fallback) const {
  auto* v = find(key);
  if (v && v->is<std::int64_t>()) return v->asInt();
  // A double is cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
  if (v && v->is<double>()) return static_cast<std::int64_t>(v->asDouble());
  return fallback;
}

bool EncodableValue::boolOr(const std::string& key, bool fallback) const {
  auto* v = find(key);
  return v && v->is<bool>() ? v->asBool() : fallback;
}

std::string EncodableValue::stringOr(const std::string& key, std::string fallback) const {
  auto* v = find(key);
  return v && v->is<std::string>() ? v->asString() : fallback;
}

namespace {
// Strings and keys are written without escaping, so the result is for reading, not for parsing
// back. Integers and doubles reach the last branch, where the stream's default precision shows
// 1234567.0 as 1.23457e+06.
void write(std::ostringstream& out, const EncodableValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) out << "null";
        else if constexpr (std::is_same_v<T, bool>) out << (x ? "true" : "false");
        else if constexpr (std::is_same_v<T, std::string>) out << '"' << x << '"';
        else if constexpr (std::is_same_v<T, Bytes>) out << "<" << x.size() << " bytes>";
        else if constexpr (std::is_same_v<T, EncodableList>) {
          out << '[';
          for (std::size_t i = 0; i < x.size(); ++i) {
            if (i) out << ", ";
            write(out, x[i]);
          }
          out << ']';
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          out << '{';
          bool first = true;
          for (const auto& [k, item] : x) {
            if (!first) out << ", ";
            first = false;
            out << k << ": ";
            write(out, item);
          }
          out << '}';
        } else out << x;
      },
      static_cast<const EncodableVariant&>(v));
}
}  // namespace

std::string toDebugString(const EncodableValue& value) {
  std::ostringstream out;
  write(out, value);
  return out.str();
}

}  // namespace narvo::engine
