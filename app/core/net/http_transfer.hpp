#pragma once
// One exchange of HttpTransport and curl's callbacks on it, on the network thread. Internal to
// app/core/net: http_transport.cpp drives these transfers.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/completer.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/curl_handles.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/net/sink_pump.hpp"

namespace narvo::core::detail {

using SteadyClock = std::chrono::steady_clock;

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Wakes the network thread from any thread, and does nothing once the transport is gone.
struct Waker {
  std::mutex mutex;
  CURLM* multi = nullptr;
  void wake() {
    std::lock_guard lock(mutex);
    if (multi) curl_multi_wakeup(multi);
  }
};

// One exchange. Created on the main thread, then owned by the network thread until it is
// handed back to the main loop in the completion.
struct Transfer {
  std::uint64_t id = 0;
  TransportRequest request;  // the current hop's method, URL, headers and body
  std::unique_ptr<Completer<TransportReply>> completer;
  // The lists before the handle, which is cleaned up first and points at them until then.
  CurlSlist headerList;
  CurlSlist connectToList;
  CurlEasy easy;
  bool added = false;
  char errorText[CURL_ERROR_SIZE] = {};
  TransportReply reply;
  std::unique_ptr<PaddedBytes> padded;
  std::shared_ptr<SinkPump> pump;
  BodySink inlineSink;  // sinkInline: called from onBody
  std::shared_ptr<ProgressReport> progress;
  std::exception_ptr failure;  // from a callback: sink, cap, headers check, allocation
  bool cancelled = false;
  bool paused = false;    // by the sink's full queue
  bool redirect = false;  // the current reply is a redirect about to be followed
  int hops = 0;
  std::uint64_t decoded = 0;
  SteadyClock::time_point started;
  SteadyClock::time_point lastActivity;
  SteadyClock::time_point lastProgress;
  std::optional<std::uint64_t> reported;
  std::optional<HttpErrorKind> timedOut;

  bool connected() const {
    curl_off_t t = 0;
    return curl_easy_getinfo(easy.get(), CURLINFO_CONNECT_TIME_T, &t) == CURLE_OK && t > 0;
  }
  long status() const {
    long code = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  std::uint64_t received() const {
    curl_off_t n = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &n);
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
  }
  std::optional<std::uint64_t> declaredLength() const {
    curl_off_t n = -1;
    if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK || n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
  }
  void fail(std::exception_ptr error) {
    if (!failure) failure = std::move(error);
  }
};

// curl's header, write and progress callbacks; `user` is the Transfer. They never throw: a
// failure is kept in the transfer and aborts it.
size_t onHeader(char* data, size_t size, size_t count, void* user);
size_t onBody(char* data, size_t size, size_t count, void* user);
int onTransferInfo(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);
// Posts the body count to the transfer's report on the main loop, once per new count.
void postProgress(Transfer& t, std::uint64_t received, SteadyClock::time_point now);

// The failure kind of a curl result, and its text: curl's own words and, when it has them, the
// detail of its error buffer.
HttpErrorKind kindOf(CURLcode code, const Transfer& t);
std::string failureText(CURLcode code, const Transfer& t);

// "https://host:port" of an absolute URL, lower-cased.
std::string originOf(std::string_view url);
bool isHttps(std::string_view url);

}  // namespace narvo::core::detail
