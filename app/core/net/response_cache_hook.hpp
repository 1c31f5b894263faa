#pragma once
// An in-memory HTTP response cache by the rules of RFC 9111 for a private cache, as a hook of
// HttpClient. GET only. A fresh entry answers without the server; a stale one with a validator
// ("etag", "last-modified") makes the request conditional and a 304 is served from the entry;
// replies with cache directives are stored; failures are never answered from the cache.
//
// Freshness comes from "cache-control: max-age", else "expires" minus "date"; without either an
// entry is stale at once (kept only for revalidation). "no-store" (request or reply) keeps a
// reply out, "no-cache" forces revalidation. Whatever the headers say, an entry is dropped at
// the request policy's maxAge after it was stored.
//
// The entries live in a ResponseStore (response_store.hpp). Main thread only.
#include <string>

#include "app/core/async/clock.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_hook.hpp"
#include "app/core/net/response_store.hpp"

namespace narvo::core {

class ResponseCacheHook : public HttpHook {
 public:
  // client builds the keys (full URLs); store and clock outlive the hook.
  ResponseCacheHook(const HttpClient& client, ResponseStore& store, Clock& clock = defaultClock())
      : client_(client), store_(store), clock_(clock) {}

  Task<RequestStep> onRequest(HttpRequest request) override;
  Task<HttpReply> onResponse(HttpReply reply) override;
  Task<HttpReply> onError(HttpFailure failure) override;

  // The store key of a request: its full URL, and the session it was sent with, so one user's
  // replies never answer another's requests.
  std::string keyFor(const HttpRequest& request) const;

 private:
  bool applies(const HttpRequest& request) const;
  HttpReply replyFrom(const ResponseStore::Entry& entry, HttpRequest request) const;

  const HttpClient& client_;
  ResponseStore& store_;
  Clock& clock_;
};

}  // namespace narvo::core
