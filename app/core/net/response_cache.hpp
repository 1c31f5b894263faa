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
// Size: each entry counts its body plus its header bytes; entries above maxEntryBytes are not
// stored and the least recently used entries are evicted past maxBytes. Reading an entry makes
// it the most recently used. Main thread only.
#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/core/async/clock.hpp"
#include "app/core/net/http_client.hpp"

namespace narvo::core {

class ResponseStore {
 public:
  struct Entry {
    int statusCode = 200;
    HttpHeaders headers;
    std::string body;
    TimePoint storedAt{};      // when stored or last revalidated
    TimePoint requestedAt{};   // when the request that brought it was sent
    std::chrono::seconds initialAge{0};
    std::size_t bytes() const;
  };

  explicit ResponseStore(std::size_t maxBytes = 10 * 1024 * 1024, std::size_t maxEntryBytes = 1024 * 1024)
      : maxBytes_(maxBytes), maxEntryBytes_(maxEntryBytes) {}

  // Marks the entry most recently used.
  const Entry* find(const std::string& key);
  // False when the entry is too big (an older entry under key is dropped then too).
  bool put(const std::string& key, Entry entry);
  void remove(const std::string& key);
  void clear();

  std::size_t size() const { return index_.size(); }
  std::size_t totalBytes() const { return total_; }
  bool contains(const std::string& key) const { return index_.count(key) > 0; }

 private:
  using Item = std::pair<std::string, Entry>;
  std::size_t maxBytes_;
  std::size_t maxEntryBytes_;
  std::size_t total_ = 0;
  std::list<Item> items_;  // most recently used first
  std::unordered_map<std::string, std::list<Item>::iterator> index_;
};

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
