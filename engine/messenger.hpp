#pragma once
// Named-channel message passing between the application and the native plug-ins.
// No GTK here: application logic uses this.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/encodable_value.hpp"

namespace narvo::engine {

// Called once with the reply bytes; nullopt when nobody handles the channel.
using BinaryReply = std::function<void(std::optional<Bytes>)>;
using BinaryHandler = std::function<void(const Bytes& message, BinaryReply reply)>;

// One end of the in-process bridge. The application end and the platform end are peers:
// a message sent from one end reaches the handler that the other end registered.
//
// Threads: send() and setHandler() may be called from any thread. Handlers and reply
// callbacks always run on the GLib main loop (default context), never inside send().
class BinaryMessenger {
 public:
  void send(const std::string& channel, Bytes message, BinaryReply reply = {});
  // An empty handler removes the channel's handler.
  void setHandler(const std::string& channel, BinaryHandler handler);
  bool hasHandler(const std::string& channel) const;

  BinaryMessenger& peer() const { return *peer_; }

  // The process-wide pair.
  static BinaryMessenger& platformEnd();
  static BinaryMessenger& applicationEnd();

 private:
  BinaryMessenger() = default;
  void deliver(const std::string& channel, Bytes message, BinaryReply reply);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<BinaryHandler>> handlers_;
  BinaryMessenger* peer_ = nullptr;

  friend struct MessengerPair;
};

// Runs fn in an idle of the default GLib context at default priority. Any thread. The engine's
// and the plug-ins' own post, below the application (which they never link); application code
// posts with core::postToMainLoop, whose queue keeps its order and yields to redraws.
void postIdle(std::function<void()> fn);

}  // namespace narvo::engine
