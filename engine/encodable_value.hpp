#pragma once
// Structured values that cross a method channel. No GTK here: application logic uses this.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace narvo::engine {

struct EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<std::string, EncodableValue>;
using Bytes = std::vector<std::uint8_t>;

using EncodableVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                      Bytes, EncodableList, EncodableMap>;

struct EncodableValue : EncodableVariant {
  EncodableValue() = default;
  EncodableValue(std::nullptr_t) {}
  EncodableValue(bool v) : EncodableVariant(v) {}
  EncodableValue(int v) : EncodableVariant(static_cast<std::int64_t>(v)) {}
  EncodableValue(long v) : EncodableVariant(static_cast<std::int64_t>(v)) {}
  EncodableValue(long long v) : EncodableVariant(static_cast<std::int64_t>(v)) {}
  EncodableValue(double v) : EncodableVariant(v) {}
  // Without this a string literal would silently become a bool.
  EncodableValue(const char* v) : EncodableVariant(std::string(v)) {}
  EncodableValue(std::string v) : EncodableVariant(std::move(v)) {}
  EncodableValue(Bytes v) : EncodableVariant(std::move(v)) {}
  EncodableValue(EncodableList v) : EncodableVariant(std::move(v)) {}
  EncodableValue(EncodableMap v) : EncodableVariant(std::move(v)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
  template <typename T> bool is() const { return std::holds_alternative<T>(*this); }

  // Typed readers; each throws std::bad_variant_access on the wrong kind.
  bool asBool() const { return std::get<bool>(*this); }
  std::int64_t asInt() const { return std::get<std::int64_t>(*this); }
  // Accepts an integer too, since senders do not always keep the distinction.
  double asDouble() const;
  const std::string& asString() const { return std::get<std::string>(*this); }
  const Bytes& asBytes() const { return std::get<Bytes>(*this); }
  const EncodableList& asList() const { return std::get<EncodableList>(*this); }
  const EncodableMap& asMap() const { return std::get<EncodableMap>(*this); }

  // Map member lookup; nullptr when this is not a map or the key is absent.
  const EncodableValue* find(const std::string& key) const;
  // Lenient readers for map members, falling back when absent or of another kind.
  double doubleOr(const std::string& key, double fallback) const;
  std::int64_t intOr(const std::string& key, std::int64_t fallback) const;
  bool boolOr(const std::string& key, bool fallback) const;
  std::string stringOr(const std::string& key, std::string fallback) const;
};

// Debug text form, e.g. {a: 1, b: [true, "x"]}.
std::string toDebugString(const EncodableValue& value);

}  // namespace narvo::engine
