#pragma once
// The process's HTTP transport over libcurl: one network thread drives a curl multi handle and
// every transfer of the process; callers await each exchange as a Task on the main loop.
//
// What it always does: TLS peer and host verification (never switchable; a test may name the CA
// bundle to trust instead of the system's), gzip/deflate decoding, http and https only (also for
// redirects), redirects up to a limit. Redirects are followed here, not by curl: 303 becomes a
// GET (HEAD stays HEAD), 301 and 302 turn a POST into a GET, 307 and 308 keep method and body,
// an https request never follows a redirect to http (kind refused), and credentials
// ("authorization", "cookie") are not carried to another origin. Time limits: connecting, idle
// receiving (no byte for the limit once connected; a transfer paused by its sink is not idle),
// sending the request body and the whole exchange, each when given.
//
// Big bodies: a 2xx body goes to a sink (streamed, behind a bounded queue: a slow consumer
// pauses its transfer, never the others), to a padded buffer (paddedBody, for in-place
// parsing) or to the reply's text. Byte caps hold for bodies as sent and once decoded.
//
// Failures are thrown as HttpError with their kind; a transfer cancelled by its token (or
// stopped with the transport) fails with OperationCancelled, never an HttpError. The text of a
// curl failure keeps curl's own detail ("... wrong version number"). A reply with any status is
// a reply: status checks belong to the caller (HttpClient accepts 2xx only).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/platform/padded_bytes.hpp"

namespace narvo::core {

// Receives a 2xx body in pieces as it arrives, in order, on a thread of its own (never the
// main loop; the network thread itself with sinkInline). Throwing aborts the transfer and the
// exception reaches the awaiting caller. Bodies of other replies are collected into the reply as
// usual so errors keep their text. The transfer completes only after the sink has taken the last
// piece.
using BodySink = std::function<void(std::string_view chunk)>;

// Sees the final reply's status and headers before any of its body reaches a sink or a buffer
// (redirects that are followed never reach it). Network thread. Returning false fails the
// request with kind refused; an exception thrown fails it with that exception.
using HeadersCheck = std::function<bool(int status, const HttpHeaders& headers)>;

// Body bytes received so far (as sent by the server) and the total when the server declared
// it. Main loop, at most about ten times a second, and once more at the end when it moved.
using ProgressReport = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

struct TransportRequest {
  std::string method = "GET";
  std::string url;  // absolute, http or https
  HttpHeaders headers;
  std::string body;  // sent when not empty, or always for POST, PUT and PATCH
  std::chrono::milliseconds connectTimeout{60'000};
  std::chrono::milliseconds receiveTimeout{60'000};  // idle limit; zero: none
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> totalTimeout;  // the whole exchange, redirects included
  int maxRedirects = 5;  // 0: redirects are not followed and come back as replies
  // Caps on the body, kind tooLarge past them: maxBodyBytes as sent on the wire (a declared
  // Content-Length above it fails before any byte is read), maxDecodedBytes once
  // Content-Encoding is decoded (maxBodyBytes too when it is not given).
  std::optional<std::uint64_t> maxBodyBytes;
  std::optional<std::uint64_t> maxDecodedBytes;
  HeadersCheck onHeaders;
  ProgressReport onProgress;
  BodySink sink;
  // Without a sink: a 2xx body goes to TransportReply::bytes instead of body.
  bool paddedBody = false;
  // Bytes a sink may have waiting before its transfer pauses.
  std::size_t sinkQueueBytes = 4 << 20;
  // The sink is called on the network thread with curl's own buffer: no queue, no copy, and a
  // slow sink slows the socket down. It holds up every transfer of this transport while it runs,
  // so it suits a transport that serves one transfer at a time (downloads keep their own).
  bool sinkInline = false;
  CancellationToken cancel;
  // A PEM bundle of the authorities to trust instead of the system's. Verification stays on.
  std::string caFile;
  // Tests only: "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries (curl's connect-to), so a URL
  // naming a real host and port 443 is dialled at a loopback server. The URL, the Host header
  // and the certificate check keep the named host.
  std::vector<std::string> connectTo;
};

struct TransportReply {
  int status = 0;
  HttpHeaders headers;  // of the last reply after redirects
  std::string body;     // empty when a sink or the padded buffer took it
  // paddedBody and a 2xx reply (empty body: empty buffer). Shared by copies of the reply; the
  // decoder that holds the last copy may consume it (parseCatalogueRows(PaddedBytes&&)).
  std::shared_ptr<PaddedBytes> bytes;
  std::string effectiveUrl;
};

// Ranged requests. withRange asks for bytes first..last (to the end without last); with a
// validator (the ETag or Last-Modified the first part came with) it adds If-Range, so a
// changed resource comes back whole (200), which the added headers check refuses: the caller
// sees kind refused and starts over. The check also refuses a 206 whose Content-Range does not
// start at first. Any onHeaders check already set runs after it.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> size;  // "*": unknown
};
// "bytes 0-99/1000" or "bytes 0-99/*"; nullopt for anything else.
std::optional<ContentRange> parseContentRange(std::string_view value);
void withRange(TransportRequest& request, std::uint64_t first, std::optional<std::uint64_t> last = std::nullopt,
               std::string validator = {});

class HttpTransport {
 public:
  // The process's transport, started on first use and never stopped.
  static HttpTransport& shared();

  struct Options {
    // Off: every transfer opens its own connection (for test servers that serve one
    // keep-alive connection per worker).
    bool reuseConnections = true;
    // Connections open at once, per host and in all; transfers past them wait their turn.
    long maxHostConnections = 8;
    long maxTotalConnections = 64;
    // Kept-alive connections: while no transfer runs, the network thread looks at them this
    // often and closes them all once a server has closed one or none was used for maxIdle (a
    // restarted panel would otherwise leave them in CLOSE-WAIT until the next request).
    std::chrono::milliseconds idleCheckInterval{2000};
    std::chrono::seconds maxIdle{30};
  };
  explicit HttpTransport(Options options);
  HttpTransport() : HttpTransport(Options{}) {}
  // Stops the network thread; transfers still running fail with OperationCancelled. Main thread.
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Main thread. The task completes on the main loop.
  Task<TransportReply> send(TransportRequest request);

  // Transfers in flight: the download engine hands a job to its least busy transport by it.
  std::size_t activeTransfers() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string percentEncode(std::string_view text);

}  // namespace narvo::core
