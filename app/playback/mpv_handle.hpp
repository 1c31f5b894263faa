#pragma once
// One mpv core, owned. Created after the process's libmpv set-up; destroyed with
// mpv_terminate_destroy. mpv's wakeup callback only posts to the main loop, where the pending
// events are drained and handed to the event handler one at a time; nothing here polls.
//
// Threads: main thread only (the wakeup callback is the one piece that runs on mpv's threads).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct mpv_node;

namespace narvo::playback {

class MpvHandle {
 public:
  using EventHandler = std::function<void(const mpv_event& event)>;

  // mpv_create; throws MpvError when libmpv cannot make a core.
  MpvHandle();
  // Stops the events (none is delivered afterwards), then destroys the core. After
  // stopEvents() on the main thread it may run on any thread (mpv_terminate_destroy blocks
  // while the core's threads end, so the owner hands that to a worker).
  ~MpvHandle();
  MpvHandle(const MpvHandle&) = delete;
  MpvHandle& operator=(const MpvHandle&) = delete;

  mpv_handle* get() const { return handle_; }

  // Each throws MpvError naming the option, property or command.
  void setOption(const std::string& name, const std::string& value);
  void initialize();
  void setProperty(const std::string& name, const std::string& value);
  void command(const std::vector<std::string>& args);
  // Asynchronous command: its failure arrives later as an event, nothing waits here.
  void commandAsync(const std::vector<std::string>& args);
  // The property as text; nullopt when it has none now.
  std::optional<std::string> getString(const std::string& name) const;
  // Changes of the property arrive as MPV_EVENT_PROPERTY_CHANGE with this id (format: mpv_format).
  void observe(std::uint64_t id, const std::string& name, int format);
  // Ends every observation made with this id.
  void unobserve(std::uint64_t id);
  void requestLogMessages(const std::string& minLevel);

  // Stops playback and waits (at most `limit`) until the core has closed its video output, so
  // that freeing a render context afterwards does not wait for it. Blocks: for a worker thread.
  // False when the output was still open at the limit.
  bool stopVideo(std::chrono::milliseconds limit);
  // Set once before the first event matters; the handler may destroy this object.
  void setEventHandler(EventHandler handler);
  // No event is delivered from now on. Main thread.
  void stopEvents();
  // After stopEvents: what came meanwhile is dropped, and events are delivered again to the
  // handler set next (a core kept for the next player). Main thread.
  void resumeEvents();

 private:
  struct Shared;
  static void onWakeup(void* context) noexcept;
  static void drain(const std::shared_ptr<Shared>& shared);

  mpv_handle* handle_ = nullptr;
  std::shared_ptr<Shared> shared_;
  bool stopped_ = false;
  // The wakeup callback's context: lives until the core is destroyed.
  std::weak_ptr<Shared>* wakeupContext_ = nullptr;
};

}  // namespace narvo::playback
