#pragma once
// The process's HTTP transport over libcurl: one network thread drives a curl multi handle and
// every transfer of the process; callers await each exchange as a Task on the main loop.
//
// What it always does: TLS peer and host verification (never switchable; a test may name the CA
// bundle to trust instead of the system's), gzip/deflate decoding, http and https only (also for
// redirects), redirects up to a limit. Time limits: connecting, idle receiving (no byte for the
// limit once connected) and, when given, sending the request body.
//
// Failures are thrown as HttpError with their kind. A reply with any status is a reply: status
// checks belong to the caller (HttpClient accepts 2xx only).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"

namespace narvo::core {

// Header fields in the order given; names compare case-insensitively.
class HttpHeaders {
 public:
  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<std::pair<std::string, std::string>> fields) : fields_(fields) {}

  // The first value under name, or nullopt.
  std::optional<std::string> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  // Replaces every field of that name with one.
  void set(std::string name, std::string value);
  void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  void remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Receives the body in pieces as it arrives. Runs on the network thread; throwing aborts the
// transfer and the exception reaches the awaiting caller. Only bodies of 2xx replies go to the
// sink; others are collected into the reply as usual so errors keep their text.
using BodySink = std::function<void(std::string_view chunk)>;

struct TransportRequest {
  std::string method = "GET";
  std::string url;  // absolute, http or https
  HttpHeaders headers;
  std::string body;  // sent when not empty, or always for POST, PUT and PATCH
  std::chrono::milliseconds connectTimeout{60'000};
  std::chrono::milliseconds receiveTimeout{60'000};  // idle limit; zero: none
  std::optional<std::chrono::milliseconds> sendTimeout;
  int maxRedirects = 5;  // 0: redirects are not followed and come back as replies
  BodySink sink;
  CancellationToken cancel;
  // A PEM bundle of the authorities to trust instead of the system's. Verification stays on.
  std::string caFile;
};

struct TransportReply {
  int status = 0;
  HttpHeaders headers;  // of the last reply after redirects
  std::string body;     // empty when a sink took it
  std::string effectiveUrl;
};

class HttpTransport {
 public:
  // The process's transport, started on first use and never stopped.
  static HttpTransport& shared();

  struct Options {
    // Off: every transfer opens its own connection (for test servers that serve one
    // keep-alive connection per worker).
    bool reuseConnections = true;
  };
  explicit HttpTransport(Options options);
  HttpTransport() : HttpTransport(Options{}) {}
  // Stops the network thread; transfers still running fail with kind cancelled. Main thread.
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Main thread. The task completes on the main loop.
  Task<TransportReply> send(TransportRequest request);

  // Transfers in flight; for tests.
  std::size_t activeTransfers() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string percentEncode(std::string_view text);

}  // namespace narvo::core
