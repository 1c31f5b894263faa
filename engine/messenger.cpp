/*
 * Carries byte messages between two peered ends, with every hop deferred to a GLib idle. A send
 * posts a closure that looks up the channel on the opposite end and calls its handler, and the
 * answer is posted back the same way. Each end's mutex guards its handler table, since
 * registration may come from another thread while the loop is delivering.
 */
#include "engine/messenger.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace narvo::engine {

namespace {
gboolean runPosted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
  } catch (const std::exception& e) {
    // Nothing may escape into GLib; the application installs its own edge handling.
    std::fprintf(stderr, "narvo: uncaught exception on the main loop: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "narvo: uncaught exception on the main loop\n");
  }
  return G_SOURCE_REMOVE;
}
void freePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void postIdle(std::function<void()> fn) {
  // GLib calls freePosted when the source is removed, so the heap copy is freed after its single
  // run.
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(fn)), freePosted);
}

struct MessengerPair {
  BinaryMessenger platform;
  BinaryMessenger application;
  MessengerPair() {
    platform.peer_ = &application;
    application.peer_ = &platform;
  }
};

static MessengerPair& pair() {
  static MessengerPair* p = new MessengerPair();  // never destroyed: posted work may outlive statics
  return *p;
}

BinaryMessenger& BinaryMessenger::platformEnd() { return pair().platform; }
BinaryMessenger& BinaryMessenger::applicationEnd() { return pair().application; }

void BinaryMessenger::send(const std::string& channel, Bytes message, BinaryReply reply) {
  // The idle holds a raw pointer, which stays valid because both ends live in the leaked pair.
  BinaryMessenger* target = peer_;
  postIdle([target, channel, message = std::move(message), reply = std::move(reply)]() mutable {
    target->deliver(channel, std::move(message), std::move(reply));
  });
}

void BinaryMessenger::deliver(const std::string& channel, Bytes message, BinaryReply reply) {
  std::shared_ptr<BinaryHandler> handler;
  {
    // The lock covers the lookup only. The shared_ptr copy then keeps the handler alive while it
    // runs, even if it replaces or removes itself through setHandler, which would deadlock if the
    // mutex were still held.
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(channel);
    if (it != handlers_.end()) handler = it->second;
  }
  // Replies come back through the loop too, so a handler that answers at once still
  // never runs its caller's continuation re-entrantly.
  BinaryReply posted = [reply = std::move(reply)](std::optional<Bytes> bytes) mutable {
    // A message sent without a reply callback has its answer dropped here, with nothing posted.
    if (!reply) return;
    postIdle([reply = std::move(reply), bytes = std::move(bytes)]() mutable { reply(std::move(bytes)); });
  };
  if (!handler) {
    posted(std::nullopt);
    return;
  }
  (*handler)(message, std::move(posted));
}

void BinaryMessenger::setHandler(const std::string& channel, BinaryHandler handler) {
  std::lock_guard lock(mutex_);
  if (handler)
    handlers_[channel] = std::make_shared<BinaryHandler>(std::move(handler));
  else
    handlers_.erase(channel);
}

bool BinaryMessenger::hasHandler(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  return handlers_.count(channel) != 0;
}

}  // namespace narvo::engine
