#pragma once
// One ranged download attempt of RangedDownloader: the reply head's check and the writer of the
// partial file. Internal to app/library.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/task.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/library/download_error.hpp"

namespace narvo::library::detail {

using SteadyClock = std::chrono::steady_clock;

// One attempt's state, shared by the main loop, the network thread (headers check) and the
// sink's thread. The sink's fields are touched by the sink thread only while the transfer runs
// and by the I/O pool only after it ended.
struct Attempt {
  enum class Gate { waiting, open, closed };

  std::string partialPath;
  std::int64_t flushBytes = 0;
  std::int64_t spaceCheckBytes = 0;
  SteadyClock::duration postInterval{};
  std::shared_ptr<std::atomic<bool>> jobCancelled;

  // Decided by the headers check before any body byte.
  std::atomic<std::int64_t> offset{0};
  std::atomic<int> status{0};
  std::atomic<bool> append{false};
  std::atomic<bool> accepted{false};

  // The sink waits here for the free-space check that the headers started.
  std::mutex mutex;
  std::condition_variable changed;
  Gate gate = Gate::waiting;
  std::exception_ptr gateFailure;

  void openGate(std::exception_ptr failure) {
    std::lock_guard lock(mutex);
    if (gate != Gate::waiting) return;
    gate = failure ? Gate::closed : Gate::open;
    gateFailure = std::move(failure);
    changed.notify_all();
  }
  void waitForGate() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return gate != Gate::waiting; });
    if (gateFailure) std::rethrow_exception(gateFailure);
  }

  // The writer.
  int fd = -1;
  bool opened = false;
  bool passedGate = false;
  bool sniffing = true;
  std::string head;
  std::string buffer;
  std::atomic<std::int64_t> received{0};
  SteadyClock::time_point lastPost{};
  std::int64_t postedAt = 0;
  std::function<void(std::int64_t)> post;  // posts the count to the main loop

  // Main loop only.
  core::Task<std::optional<std::string>> spaceCheck;
  std::optional<DownloadError> abortWith;
  std::int64_t checkedAt = 0;
  bool checkingSpace = false;

  ~Attempt();

  // Network thread: checks the final reply's head before any body byte and decides the offset,
  // append and accepted; returns the total (-1: unknown). Throws RangeNotSatisfiable,
  // RangeMismatch or the reply's DownloadError.
  std::int64_t acceptHeaders(int status, const core::HttpHeaders& headers);

  void open();
  void writeAll(std::string_view bytes);
  void flush();
  // After a complete body: what is buffered is written before the file is renamed. A 200 with
  // no body still overwrites the partial file. No sync: the kernel writes it out as for any
  // other program, and waiting for the disk here made several parallel downloads disk-bound.
  void closeChecked();
  // After a failure: keep what arrived for the resume; errors are ignored.
  void closeQuietly() noexcept;

  // Refuses a body that starts like a page or a document (written from the start only).
  void sniff(std::string_view chunk);

  // The sink, on the transport's sink thread.
  void take(std::string_view chunk);
};

}  // namespace narvo::library::detail
