/*
 * Wraps one libmpv core and carries its events from mpv's threads to the main loop. A wakeup posts
 * one drain task, which pulls events until the queue is empty and passes each to the current
 * handler. The wakeup context and the posted task hold the shared block weakly, so a task that
 * outlives the owner finds nothing to do. The setters and commands turn negative mpv codes into
 * MpvError. Event delivery can be stopped, and later resumed, without destroying the core.
 */
#include "app/playback/mpv_handle.hpp"

#include <mpv/client.h>

#include <atomic>
#include <chrono>

#include "app/core/async/main_thread.hpp"
#include "app/playback/mpv_error.hpp"
#include "plugins/media_engine/media_engine_init.hpp"

namespace narvo::playback {

struct MpvHandle::Shared {
  mpv_handle* handle = nullptr;  // null once the owner is going
  EventHandler handler;
  std::atomic<bool> drainPosted{false};
};

MpvHandle::MpvHandle() {
  plugins::ensureMediaEngineInitialized();
  handle_ = mpv_create();
  if (!handle_) throw MpvError("mpv_create", MPV_ERROR_NOMEM);
  shared_ = std::make_shared<Shared>();
  shared_->handle = handle_;
  // Heap-allocated because mpv keeps the raw pointer; weak, so the callback's context never keeps
  // the shared block alive.
  wakeupContext_ = new std::weak_ptr<Shared>(shared_);
  mpv_set_wakeup_callback(handle_, &MpvHandle::onWakeup, wakeupContext_);
}

MpvHandle::~MpvHandle() {
  stopEvents();
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  mpv_terminate_destroy(handle_);
  // No callback can run any more, so its context may go.
  delete wakeupContext_;
}

void MpvHandle::onWakeup(void* context) noexcept {
  try {
    auto* weak = static_cast<std::weak_ptr<Shared>*>(context);
    std::shared_ptr<Shared> shared = weak->lock();
    // Several wakeups before the main loop runs share one task: only the call that flips the flag
    // from false to true posts.
    if (!shared || shared->drainPosted.exchange(true)) return;
    core::postToMainLoop([weak = std::weak_ptr<Shared>(shared)] {
      if (auto s = weak.lock()) drain(s);
    });
  } catch (...) {
    // Out of memory on mpv's thread: the next wakeup posts again.
  }
}

void MpvHandle::drain(const std::shared_ptr<Shared>& shared) {
  // Cleared before reading, so an event arriving during the loop posts a new drain rather than
  // being missed.
  shared->drainPosted = false;
  // Checked again after each event, because a handler may stop the events or destroy the owner,
  // which nulls the handle.
  while (shared->handle) {
    // A zero timeout returns at once. The event stays valid only until the next wait on this
    // handle.
    mpv_event* event = mpv_wait_event(shared->handle, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) return;
    if (event->event_id == MPV_EVENT_SHUTDOWN) return;
    // A copy: the handler may replace itself or end the owner.
    EventHandler handler = shared->handler;
    if (handler) handler(*event);
  }
}

void MpvHandle::setOption(const std::string& name, const std::string& value) {
  if (int rc = mpv_set_option_string(handle_, name.c_str(), value.c_str()); rc < 0)
    throw MpvError("option " + name, rc);
}

void MpvHandle::initialize() {
  if (int rc = mpv_initialize(handle_); rc < 0) throw MpvError("mpv_initialize", rc);
}

void MpvHandle::setProperty(const std::string& name, const std::string& value) {
  if (int rc = mpv_set_property_string(handle_, name.c_str(), value.c_str()); rc < 0)
    throw MpvError("property " + name, rc);
}

namespace {
// The pointers borrow from args, which must outlive the list; the closing null marks the end for
// mpv. {"stop"} gives two entries.
std::vector<const char*> mpvArgv(const std::vector<std::string>& args) {
  std::vector<const char*> out;
  out.reserve(args.size() + 1);
  for (const std::string& a : args) out.push_back(a.c_str());
  out.push_back(nullptr);
  return out;
}
}  // namespace

void MpvHandle::command(const std::vector<std::string>& args) {
  std::vector<const char*> list = mpvArgv(args);
  if (int rc = mpv_command(handle_, list.data()); rc < 0)
    throw MpvError("command " + (args.empty() ? std::string() : args.front()), rc);
}

void MpvHandle::commandAsync(const std::vector<std::string>& args) {
  std::vector<const char*> list = mpvArgv(args);
  if (int rc = mpv_command_async(handle_, 0, list.data()); rc < 0)
    throw MpvError("command " + (args.empty() ? std::string() : args.front()), rc);
}

std::optional<std::string> MpvHandle::getString(const std::string& name) const {
  char* text = mpv_get_property_string(handle_, name.c_str());
  if (!text) return std::nullopt;
  std::string out(text);
  mpv_free(text);
  return out;
}

void MpvHandle::observe(std::uint64_t id, const std::string& name, int format) {
  if (int rc = mpv_observe_property(handle_, id, name.c_str(), static_cast<mpv_format>(format)); rc < 0)
    throw MpvError("observe " + name, rc);
}

void MpvHandle::unobserve(std::uint64_t id) {
  if (int rc = mpv_unobserve_property(handle_, id); rc < 0) throw MpvError("unobserve", rc);
}

void MpvHandle::requestLogMessages(const std::string& minLevel) {
  if (int rc = mpv_request_log_messages(handle_, minLevel.c_str()); rc < 0) throw MpvError("log messages", rc);
}

bool MpvHandle::stopVideo(std::chrono::milliseconds limit) {
  // A client of its own, so the owner's event queue is left alone.
  mpv_handle* client = mpv_create_client(handle_, "narvo-release");
  if (!client) return false;
  bool off = false;
  if (mpv_observe_property(client, 1, "vo-configured", MPV_FORMAT_FLAG) >= 0) {
    const char* stop[] = {"stop", nullptr};
    mpv_command(client, stop);
    const auto end = std::chrono::steady_clock::now() + limit;
    // The limit covers the whole wait: with 500 ms given and 200 ms spent, the next wait gets at
    // most 0.3 s. An output already closed is reported too, as the property's first value.
    while (!off) {
      const auto left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      mpv_event* event = mpv_wait_event(client, left);
      if (event->event_id == MPV_EVENT_SHUTDOWN) break;
      if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        const auto* p = static_cast<const mpv_event_property*>(event->data);
        off = p->format == MPV_FORMAT_FLAG && *static_cast<const int*>(p->data) == 0;
      }
    }
  }
  mpv_destroy(client);
  return off;
}

void MpvHandle::setEventHandler(EventHandler handler) { shared_->handler = std::move(handler); }

void MpvHandle::stopEvents() {
  // Makes the destructor's second call leave the shared block alone, which is what lets it run on
  // a worker after the main thread has stopped the events.
  if (stopped_) return;
  stopped_ = true;
  shared_->handle = nullptr;
  shared_->handler = nullptr;
}

void MpvHandle::resumeEvents() {
  if (!stopped_) return;
  while (mpv_event* event = mpv_wait_event(handle_, 0)) {
    if (event->event_id == MPV_EVENT_NONE) break;
  }
  stopped_ = false;
  shared_->handle = handle_;
}

}  // namespace narvo::playback
