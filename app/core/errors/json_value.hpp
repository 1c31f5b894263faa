#pragma once
// Values <-> nlohmann JSON, for the code that reads and writes JSON bodies and log lines.
// Integers above INT64_MAX become doubles; bytes become an array of numbers.
#include <nlohmann/json_fwd.hpp>

#include "engine/encodable_value.hpp"

namespace narvo::core {

engine::EncodableValue fromJson(const nlohmann::json& json);
nlohmann::json toJson(const engine::EncodableValue& value);

}  // namespace narvo::core
