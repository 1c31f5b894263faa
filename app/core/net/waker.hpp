#pragma once
// Internal to app/core/net.
#include <curl/curl.h>

#include <mutex>

namespace narvo::core::detail {

// Wakes the network thread from any thread, and does nothing once the transport is gone.
struct Waker {
  std::mutex mutex;
  CURLM* multi = nullptr;
  void wake() {
    std::lock_guard lock(mutex);
    if (multi) curl_multi_wakeup(multi);
  }
};

}  // namespace narvo::core::detail
