#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"

struct mpv_handle;

namespace narvo::playback {

// What the live player needs of an engine: the libmpv one in the program, a scripted one in
// tests. Reads answer from the engine's last reports.
class LiveEngine {
 public:
  struct Events {
    std::function<void()> stateChanged;  // playing, buffering or completed changed
    std::function<void()> sizeChanged;   // width or height changed
    std::function<void(const std::string&)> error;
  };
  virtual ~LiveEngine() = default;
  virtual void setEvents(Events events) = 0;
  virtual core::Task<void> setProperty(std::string name, std::string value) = 0;
  virtual core::Task<void> open(std::string url, std::map<std::string, std::string> headers) = 0;
  virtual core::Task<void> play() = 0;
  virtual core::Task<void> stop() = 0;
  virtual void setVolume(double percent) = 0;
  virtual bool playing() const = 0;
  virtual bool buffering() const = 0;
  virtual bool completed() const = 0;
  virtual std::int64_t positionMs() const = 0;
  // The stream time the buffered data reaches; -1 while nothing of the open source is buffered.
  virtual std::int64_t bufferedEndMs() const = 0;
  virtual std::optional<std::int64_t> width() const = 0;
  virtual std::optional<std::int64_t> height() const = 0;
  // The mpv core to draw, when the engine has one.
  virtual mpv_handle* core() const { return nullptr; }
  // No event reaches the owner after this. Main thread, before closeVideo.
  virtual void stopEvents() {}
  // Stops playing and waits (at most `limit`) until the video output is closed. Blocks: for a
  // worker thread. After that the engine may be destroyed on any thread.
  virtual bool closeVideo(std::chrono::milliseconds) { return true; }
};

}  // namespace narvo::playback
