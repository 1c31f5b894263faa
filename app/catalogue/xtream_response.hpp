#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/catalogue/xtream_request.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/platform/padded_bytes.hpp"

namespace narvo::catalogue {

struct XtreamResponse {
  int statusCode = 0;
  core::HttpHeaders headers;
  std::string body;  // the bytes as received; empty when they are in `bytes`
  // A list reply's 2xx body (getCatalogBody), padded so the decoder reads it in place and may
  // consume it; never copied into body.
  std::shared_ptr<core::PaddedBytes> bytes;
  std::uint64_t contentLength = 0;
  std::string reasonPhrase;  // empty: the transport does not report it
  XtreamRequest request;

  // The body, wherever it is.
  std::string_view bodyText() const noexcept { return bytes ? bytes->view() : std::string_view(body); }
};

}  // namespace narvo::catalogue
