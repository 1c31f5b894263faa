#pragma once
// The entries of the in-memory HTTP response cache (ResponseCacheHook).
//
// Size: each entry counts its body plus its header bytes; entries above maxEntryBytes are not
// stored and the least recently used entries are evicted past maxBytes. Reading an entry makes
// it the most recently used. Main thread only.
#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/core/async/clock.hpp"
#include "app/core/net/http_headers.hpp"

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

}  // namespace narvo::core
