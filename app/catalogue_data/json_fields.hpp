#pragma once
// Reading the members of the backend's JSON replies: present means neither absent nor null, and
// a value's text form is a text as it is, anything else its JSON.
#include <string>

#include "app/core/catalogue/json_encoding.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue_data {

inline const engine::EncodableValue* presentJsonMember(const engine::EncodableValue& map, const char* key) {
  const engine::EncodableValue* v = map.find(key);
  return v && !v->isNull() ? v : nullptr;
}

inline std::string jsonTextForm(const engine::EncodableValue& value) {
  if (value.is<std::string>()) return value.asString();
  return core::encodeJson(value);
}

}  // namespace narvo::catalogue_data
