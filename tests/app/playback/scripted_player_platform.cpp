#include "app/core/async/completer.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"

namespace narvo::playback::test {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {
EncodableValue textOrNull(const std::optional<std::string>& text) { return text ? EncodableValue(*text) : EncodableValue(); }
}  // namespace

void ScriptedPlayerPlatform::release(const std::string& method) {
  auto waiting = std::move(held_[method]);
  held_.erase(method);
  for (auto& completer : waiting) completer.complete();
}

std::vector<std::string> ScriptedPlayerPlatform::methods() const {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(call.method);
  return out;
}

std::vector<EncodableValue> ScriptedPlayerPlatform::argumentsOf(const std::string& method) const {
  std::vector<EncodableValue> out;
  for (const auto& call : calls)
    if (call.method == method) out.push_back(call.argument);
  return out;
}

void ScriptedPlayerPlatform::replay(const std::vector<PlayerEvent>& events) {
  for (const auto& event : events) emitEvent(event.method, event.arguments);
}

std::exception_ptr ScriptedPlayerPlatform::record(const std::string& method, EncodableValue argument) {
  calls.push_back({method, std::move(argument)});
  if (onCall) onCall(calls.back());
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (!it->matches(calls.back())) continue;
    std::exception_ptr error = it->error;
    failures_.erase(it);
    return error;
  }
  return nullptr;
}

core::Task<void> ScriptedPlayerPlatform::answer(const std::string& method, EncodableValue argument) {
  if (auto error = record(method, std::move(argument))) return core::Task<void>::fromError(error);
  if (auto held = held_.find(method); held != held_.end()) {
    core::Completer<void> completer;
    held->second.push_back(completer);
    return completer.task();
  }
  return core::Task<void>::fromValue();
}

core::Task<std::optional<std::int64_t>> ScriptedPlayerPlatform::create(EncodableMap config) {
  if (auto error = record("create", std::move(config))) return core::Task<std::optional<std::int64_t>>::fromError(error);
  return core::Task<std::optional<std::int64_t>>::fromValue(textureIdAnswer);
}

core::Task<void> ScriptedPlayerPlatform::setSource(std::optional<EncodableMap> item) {
  return answer("setSource", item ? EncodableValue(std::move(*item)) : EncodableValue());
}

core::Task<void> ScriptedPlayerPlatform::seekTo(std::chrono::milliseconds position) {
  return answer("seekTo", static_cast<std::int64_t>(position.count()));
}

core::Task<void> ScriptedPlayerPlatform::setTrack(std::string type, std::optional<std::string> id) {
  return answer("setTrack", EncodableMap{{"type", std::move(type)}, {"id", textOrNull(id)}});
}

core::Task<void> ScriptedPlayerPlatform::setAudioDevice(std::optional<std::string> outputId) {
  return answer("setAudioDevice", textOrNull(outputId));
}

core::Task<void> ScriptedPlayerPlatform::setPlayerOption(std::string name, EncodableValue value) {
  return answer("setPlayerOption", EncodableMap{{"name", std::move(name)}, {"value", std::move(value)}});
}

core::Task<std::optional<bool>> ScriptedPlayerPlatform::canPip() {
  if (auto error = record("canPip", {})) return core::Task<std::optional<bool>>::fromError(error);
  return core::Task<std::optional<bool>>::fromValue(canPipAnswer);
}

}  // namespace narvo::playback::test
