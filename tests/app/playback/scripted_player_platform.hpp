#pragma once
// A player backend driven by the test: it records every call with its argument in the shape
// of the channel message, answers at once unless told to fail or hold a call, and replays
// event sequences to the receiver like an in-process backend.
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/playback/player_platform.hpp"

namespace narvo::playback::test {

struct RecordedCall {
  std::string method;
  engine::EncodableValue argument;
};

class ScriptedPlayerPlatform : public PlayerPlatform {
 public:
  std::vector<RecordedCall> calls;
  std::optional<bool> canPipAnswer;
  std::optional<std::int64_t> textureIdAnswer;
  // Runs inside each call, after it was recorded: a look at the caller's state at that moment.
  std::function<void(const RecordedCall&)> onCall;

  // The next call that matches fails with error (once).
  void failWhen(std::function<bool(const RecordedCall&)> matches, std::exception_ptr error) {
    failures_.push_back({std::move(matches), std::move(error)});
  }
  void failNext(const std::string& method, std::exception_ptr error) {
    failWhen([method](const RecordedCall& call) { return call.method == method; }, std::move(error));
  }
  // Calls of that operation stay pending until release.
  void hold(const std::string& method) { held_[method]; }
  void release(const std::string& method);

  std::vector<std::string> methods() const;
  // The arguments of every call of that operation, in order.
  std::vector<engine::EncodableValue> argumentsOf(const std::string& method) const;
  // Delivers the events one after the other, as the backend would.
  void replay(const std::vector<PlayerEvent>& events);

  core::Task<std::optional<std::int64_t>> create(engine::EncodableMap config) override;
  core::Task<void> setSource(std::optional<engine::EncodableMap> item) override;
  core::Task<void> play() override { return answer("play", {}); }
  core::Task<void> pause() override { return answer("pause", {}); }
  core::Task<void> seekTo(std::chrono::milliseconds position) override;
  core::Task<void> setPlaybackSpeed(double rate) override { return answer("setPlaybackSpeed", rate); }
  core::Task<void> setTrack(std::string type, std::optional<std::string> id) override;
  core::Task<void> setVolume(double volume) override { return answer("setVolume", volume); }
  core::Task<void> setAudioDevice(std::optional<std::string> outputId) override;
  core::Task<void> setPlayerOption(std::string name, engine::EncodableValue value) override;
  core::Task<std::optional<bool>> canPip() override;
  core::Task<void> dispose() override { return answer("dispose", {}); }

 private:
  // Records the call; its failure, if one was queued.
  std::exception_ptr record(const std::string& method, engine::EncodableValue argument);
  core::Task<void> answer(const std::string& method, engine::EncodableValue argument);

  struct Failure {
    std::function<bool(const RecordedCall&)> matches;
    std::exception_ptr error;
  };
  std::vector<Failure> failures_;
  std::map<std::string, std::vector<core::Completer<void>>> held_;
};

}  // namespace narvo::playback::test
