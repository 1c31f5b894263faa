/*
 * Turns packed fields back into typed values, the reverse of what CatalogueRowsBuilder stores.
 * fromPacked fills the one member that suits the kind, the readers check that kind before giving
 * the member out, and toEncodable makes a value for the engine. Text and JSON stay views into the
 * list's text buffer until toEncodable copies or parses them.
 */
#include "app/core/catalogue/field_value.hpp"

#include <cstring>
#include <string>

#include "app/core/catalogue/json_decoding.hpp"

namespace narvo::core {

FieldValue FieldValue::fromPacked(const detail::PackedField& field, const char* text) noexcept {
  FieldValue v;
  v.kind_ = static_cast<FieldKind>(field.head >> 24);
  switch (v.kind_) {
    case FieldKind::boolean:
      v.int_ = field.a;
      break;
    case FieldKind::integer: {
      // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
      std::uint64_t bits = (static_cast<std::uint64_t>(field.b) << 32) | field.a;
      std::memcpy(&v.int_, &bits, sizeof bits);
      break;
    }
    case FieldKind::real: {
      std::uint64_t bits = (static_cast<std::uint64_t>(field.b) << 32) | field.a;
      std::memcpy(&v.real_, &bits, sizeof bits);
      break;
    }
    case FieldKind::text:
    case FieldKind::json:
      v.text_ = std::string_view(text + field.a, field.b);
      break;
    // Absent and null carry no payload, so the kind alone is enough.
    default:
      break;
  }
  return v;
}

std::optional<bool> FieldValue::asBool() const noexcept {
  if (kind_ != FieldKind::boolean) return std::nullopt;
  return int_ != 0;
}
std::optional<std::int64_t> FieldValue::asInt() const noexcept {
  if (kind_ != FieldKind::integer) return std::nullopt;
  return int_;
}
std::optional<double> FieldValue::asDouble() const noexcept {
  if (kind_ == FieldKind::real) return real_;
  // Integers beyond 2^53 may round: 9007199254740993 reads as 9007199254740992.
  if (kind_ == FieldKind::integer) return static_cast<double>(int_);
  return std::nullopt;
}
std::optional<std::string_view> FieldValue::asText() const noexcept {
  if (kind_ != FieldKind::text) return std::nullopt;
  return text_;
}

engine::EncodableValue FieldValue::toEncodable() const {
  switch (kind_) {
    case FieldKind::boolean: return engine::EncodableValue(int_ != 0);
    case FieldKind::integer: return engine::EncodableValue(static_cast<long long>(int_));
    case FieldKind::real: return engine::EncodableValue(real_);
    // Copied, so that the result can outlive the list.
    case FieldKind::text: return engine::EncodableValue(std::string(text_));
    case FieldKind::json: return parseJsonValue(text_);
    default: return engine::EncodableValue();
  }
}

}  // namespace narvo::core
