/*
 * Turns a loosely typed value into a list of audio outputs and tells whether it offers a choice.
 * fromValue checks each type before reading it, and hasChoice counts what realOutputs leaves.
 */
#include "app/playback/audio_output_list.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// The pointer leads into the map's own text, so it is valid only while the map is unchanged.
const std::string* nonEmptyText(const EncodableValue& map, const char* key) {
  const EncodableValue* v = map.find(key);
  if (!v || !v->is<std::string>() || v->asString().empty()) return nullptr;
  return &v->asString();
}

}  // namespace

AudioOutputList AudioOutputList::fromValue(const EncodableValue& value) {
  AudioOutputList out;
  if (!value.is<EncodableMap>()) return out;
  if (const EncodableValue* list = value.find("list"); list && list->is<engine::EncodableList>()) {
    for (const EncodableValue& element : list->asList()) {
      if (!element.is<EncodableMap>()) continue;
      const std::string* id = nonEmptyText(element, "id");
      if (!id) continue;
      const std::string* shown = nonEmptyText(element, "name");
      out.outputs.push_back({*id, shown ? *shown : *id});
    }
  }
  // Taken as it is, even when empty or not among the outputs, and read even if the list is
  // missing.
  if (const EncodableValue* selected = value.find("selected"); selected && selected->is<std::string>())
    out.selected = selected->asString();
  return out;
}

std::vector<AudioOutput> AudioOutputList::realOutputs() const {
  std::vector<AudioOutput> real;
  for (const auto& output : outputs)
    if (output.id != "auto") real.push_back(output);
  return real;
}

// "auto" and one device make one real output, so no choice.
bool AudioOutputList::hasChoice() const { return realOutputs().size() >= 2; }

}  // namespace narvo::playback
