#include "app/core/net/sink_pump.hpp"

#include <pthread.h>

#include <thread>

namespace narvo::core::detail {

std::shared_ptr<SinkPump> SinkPump::start(BodySink sink, std::size_t limit, UniqueFunction<void()> wake) {
  std::shared_ptr<SinkPump> pump(new SinkPump(std::move(sink), limit == 0 ? 1 : limit, std::move(wake)));
  // Detached: it ends by itself after close(), holding the pump for as long as it runs.
  std::thread([pump] {
    pthread_setname_np(pthread_self(), "narvo-sink");
    pump->run();
  }).detach();
  return pump;
}

bool SinkPump::offer(std::string_view piece) {
  std::lock_guard lock(mutex_);
  if (error_) return true;  // the caller checks error() and stops the transfer
  if (queued_ > 0 && queued_ + piece.size() > limit_) {
    full_ = true;
    return false;
  }
  pieces_.emplace_back(piece);
  queued_ += piece.size();
  ready_.notify_one();
  return true;
}

bool SinkPump::roomy() {
  std::lock_guard lock(mutex_);
  return error_ || queued_ <= limit_ / 2;
}

std::exception_ptr SinkPump::error() {
  std::lock_guard lock(mutex_);
  return error_;
}

void SinkPump::close(bool discard, UniqueFunction<void(std::exception_ptr)> done) {
  std::lock_guard lock(mutex_);
  closed_ = true;
  if (discard) {
    pieces_.clear();
    queued_ = 0;
  }
  done_ = std::move(done);
  ready_.notify_one();
}

void SinkPump::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] { return !pieces_.empty() || closed_; });
    if (pieces_.empty()) break;  // closed and drained
    std::string piece = std::move(pieces_.front());
    pieces_.pop_front();
    const std::size_t size = piece.size();
    bool failed = error_ != nullptr;
    lock.unlock();
    std::exception_ptr thrown;
    if (!failed) {
      try {
        sink_(piece);
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    piece = std::string();
    lock.lock();
    queued_ = queued_ >= size ? queued_ - size : 0;  // a discarding close() may have emptied it
    if (thrown && !error_) error_ = thrown;
    if (full_ && (error_ || queued_ <= limit_ / 2)) {
      full_ = false;
      lock.unlock();
      wake_();
      lock.lock();
    }
  }
  auto done = std::move(done_);
  std::exception_ptr error = error_;
  // The sink may own main-thread things through its captures, but it already ran here: it is
  // destroyed here too, like any worker job.
  sink_ = nullptr;
  lock.unlock();
  if (done) done(error);
}

}  // namespace narvo::core::detail
