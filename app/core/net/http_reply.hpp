#pragma once
// The reply of HttpClient, as its hooks and callers see it.
#include <memory>
#include <string>

#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_messages.hpp"
#include "app/core/net/http_transport.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

struct HttpReply {
  int statusCode = 0;
  HttpHeaders headers;
  engine::EncodableValue data;  // json: decoded JSON, the text otherwise, null when empty
  std::string text;             // json and text, and any non-2xx reply: the body as received
  std::shared_ptr<PaddedBytes> bytes;  // bytes: the body as received (see TransportReply::bytes)
  HttpRequest request;
  bool fromCache = false;

  HttpReply() = default;
  HttpReply(const HttpReply&) = default;
  HttpReply(HttpReply&&) noexcept = default;
  HttpReply& operator=(const HttpReply&) = default;
  HttpReply& operator=(HttpReply&&) noexcept = default;
  // A reply whose body is over kMainLoopJsonBytes, dropped on the main loop, is freed on a CPU
  // worker: the tree of a big JSON body takes a long while to free.
  ~HttpReply();
};

}  // namespace narvo::core
