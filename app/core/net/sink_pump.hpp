#pragma once
// The consumer side of a streamed body (internal to the transport): a bounded queue of pieces
// and a thread of its own that feeds them to the request's sink, so a slow sink neither holds
// up the network thread nor buffers without limit.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/core/async/unique_function.hpp"
#include "app/core/net/http_transport.hpp"

namespace narvo::core::detail {

class SinkPump : public std::enable_shared_from_this<SinkPump> {
 public:
  // wake: called on the pump's thread when a paused transfer may go on (room again, or the sink
  // failed). It must be cheap and thread-safe (it wakes the network thread).
  static std::shared_ptr<SinkPump> start(BodySink sink, std::size_t limit, UniqueFunction<void()> wake);

  // Network thread. False when the piece does not fit now: the transfer pauses and offers it
  // again once roomy() says so. A piece is always taken into an empty queue.
  bool offer(std::string_view piece);
  // Whether a paused transfer should resume: room for more, or the sink failed.
  bool roomy();
  // The sink's failure, once it threw.
  std::exception_ptr error();

  // Network thread, once: no more pieces. With discard, pieces still queued are dropped (the
  // transfer was cancelled). done runs on the pump's thread after the last piece, with the sink's
  // failure if it threw.
  void close(bool discard, UniqueFunction<void(std::exception_ptr sinkError)> done);

 private:
  SinkPump(BodySink sink, std::size_t limit, UniqueFunction<void()> wake)
      : sink_(std::move(sink)), limit_(limit), wake_(std::move(wake)) {}
  void run();

  BodySink sink_;
  const std::size_t limit_;
  UniqueFunction<void()> wake_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> pieces_;  // under mutex_
  std::size_t queued_ = 0;          // under mutex_
  bool full_ = false;               // under mutex_: an offer was turned away
  bool closed_ = false;             // under mutex_
  std::exception_ptr error_;        // under mutex_
  UniqueFunction<void(std::exception_ptr)> done_;  // under mutex_
};

}  // namespace narvo::core::detail
