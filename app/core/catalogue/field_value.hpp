#pragma once
// One field value of a catalogue list, and the kinds a value has.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/core/catalogue/packed_field.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

enum class FieldKind : std::uint8_t { absent, null, boolean, integer, real, text, json };

// One field value, viewing the list it came from (valid while that list lives).
class FieldValue {
 public:
  FieldValue() = default;
  FieldKind kind() const noexcept { return kind_; }
  bool isAbsent() const noexcept { return kind_ == FieldKind::absent; }
  bool isNull() const noexcept { return kind_ == FieldKind::null; }

  // Each reader answers only for its own kind (asDouble also for integers), else nullopt.
  std::optional<bool> asBool() const noexcept;
  std::optional<std::int64_t> asInt() const noexcept;
  std::optional<double> asDouble() const noexcept;
  std::optional<std::string_view> asText() const noexcept;
  // The compact JSON text of an array or object value; empty for other kinds.
  std::string_view json() const noexcept { return kind_ == FieldKind::json ? text_ : std::string_view(); }

  // Absent and null both give null; a JSON value is decoded (throws FormatError if it is not JSON).
  engine::EncodableValue toEncodable() const;

  static FieldValue fromPacked(const detail::PackedField& field, const char* text) noexcept;

 private:
  FieldKind kind_ = FieldKind::absent;
  std::int64_t int_ = 0;
  double real_ = 0;
  std::string_view text_;
};

}  // namespace narvo::core
