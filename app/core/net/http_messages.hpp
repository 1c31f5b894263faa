#pragma once
// The request of HttpClient, as its hooks see it (the reply is in http_reply.hpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_transport.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

// How the response cache treats one request.
struct CachePolicy {
  enum class Mode { standard, bypass };
  Mode mode = Mode::standard;
  // Whatever its headers say, an entry is dropped this long after it was stored.
  std::chrono::seconds maxAge{std::chrono::hours(24)};
};

// What a 2xx reply's body becomes (other replies always keep their text, for the error).
enum class ReplyBody {
  json,   // HttpReply::data and the text; a body over kMainLoopJsonBytes is decoded on the CPU pool
  text,   // HttpReply::text only
  bytes,  // HttpReply::bytes only, padded for in-place parsing on a worker (big lists)
};

// The largest JSON body decoded into HttpReply::data on the main loop itself.
inline constexpr std::size_t kMainLoopJsonBytes = 256 * 1024;

struct HttpRequest {
  std::string method = "GET";
  // Relative to the base URL ("/auth/refresh"), or an absolute http(s) URL.
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;  // encoded when the URL is built
  HttpHeaders headers;
  std::optional<engine::EncodableValue> data;  // sent as JSON
  // A JSON body already written, sent as it is in place of data: its keys stay in the writer's
  // order, which a map value cannot keep.
  std::optional<std::string> jsonText;
  // Per-request marks for the hooks ("retry_count", ...); never sent.
  engine::EncodableMap extra;
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> totalTimeout;
  std::optional<CachePolicy> cachePolicy;  // set by a request hook; standard when absent
  CancellationToken cancel;
  ReplyBody replyBody = ReplyBody::json;
  // See TransportRequest: caps, the headers check, progress and the sink (which takes a 2xx
  // body instead of replyBody).
  std::optional<std::uint64_t> maxBodyBytes;
  std::optional<std::uint64_t> maxDecodedBytes;
  HeadersCheck onHeaders;
  ProgressReport onProgress;
  BodySink sink;
};

}  // namespace narvo::core
