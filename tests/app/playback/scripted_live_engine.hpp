#pragma once
// A live engine that does what the test says: records its calls, answers from fields, and
// raises the player's events on demand. Main thread.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/playback/live_channel_player.hpp"
#include "app/playback/live_engine.hpp"

namespace narvo::test {

using playback::LiveEngine;

class ScriptedLiveEngine : public LiveEngine {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::string> properties;
  bool isPlaying = false, isBuffering = false, isCompleted = false;
  std::int64_t position = 0, bufferedEnd = 0;
  std::optional<std::int64_t> w, h;
  int failOpens = 0;
  Events events;

  void setEvents(Events e) override { events = std::move(e); }
  core::Task<void> setProperty(std::string name, std::string value) override {
    properties[name] = value;
    co_return;
  }
  core::Task<void> open(std::string url, std::map<std::string, std::string> headers) override {
    calls.push_back("open " + url + " UA=" + headers["User-Agent"]);
    if (failOpens > 0) {
      --failOpens;
      throw std::runtime_error("loading failed");
    }
    co_return;
  }
  core::Task<void> play() override {
    calls.push_back("play");
    co_return;
  }
  core::Task<void> stop() override {
    calls.push_back("stop");
    co_return;
  }
  void setVolume(double percent) override { calls.push_back("volume " + std::to_string(static_cast<int>(percent))); }
  bool playing() const override { return isPlaying; }
  bool buffering() const override { return isBuffering; }
  bool completed() const override { return isCompleted; }
  std::int64_t positionMs() const override { return position; }
  std::int64_t bufferedEndMs() const override { return bufferedEnd; }
  std::optional<std::int64_t> width() const override { return w; }
  std::optional<std::int64_t> height() const override { return h; }

  // The stream shows pictures and advances.
  void showPicture() {
    isBuffering = false;
    w = 1280;
    h = 720;
    isPlaying = true;
    events.sizeChanged();
    events.stateChanged();
  }
  // An error breaks the stream: it buffers until it is reopened and shows pictures again.
  void error(const std::string& text = "stream error") {
    isBuffering = true;
    events.stateChanged();
    events.error(text);
  }
};

}  // namespace narvo::test
