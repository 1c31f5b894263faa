#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/encodable_value.hpp"

namespace narvo::playback {

struct AudioOutput {
  std::string id;
  std::string name;
  bool operator==(const AudioOutput&) const = default;
};

struct AudioOutputList {
  std::vector<AudioOutput> outputs;
  std::optional<std::string> selected;

  // {"list": [{"id", "name"}...], "selected": id}. Never fails: elements without a non-empty
  // text id are skipped, a missing name is the id, anything but a map is the empty list.
  static AudioOutputList fromValue(const engine::EncodableValue& value);
  // The outputs but "auto".
  std::vector<AudioOutput> realOutputs() const;
  // At least two real outputs: only then is there something to choose.
  bool hasChoice() const;
  bool operator==(const AudioOutputList&) const = default;
};

}  // namespace narvo::playback
