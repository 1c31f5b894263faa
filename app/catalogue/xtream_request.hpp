#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/async/cancellation.hpp"
#include "app/core/net/http_headers.hpp"

namespace narvo::catalogue {

inline constexpr std::uint64_t kListBodyCap = 256ull << 20;    // get_vod_streams, get_series, ...
inline constexpr std::uint64_t kDetailBodyCap = 32ull << 20;   // details, categories, login

struct XtreamRequest {
  std::string method = "GET";
  std::string url;  // absolute
  core::HttpHeaders headers;
  // The transport's defaults when absent; callers put their own time limits around requests.
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::uint64_t maxBodyBytes = kDetailBodyCap;
  core::CancellationToken cancel;
};

}  // namespace narvo::catalogue
