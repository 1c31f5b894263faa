/*
 * Keeps entries in a list ordered by use, with an index from key to list position. Both change
 * together, and total_ follows as the sum of bytes().
 */
#include "app/core/net/response_store.hpp"

namespace narvo::core {

std::size_t ResponseStore::Entry::bytes() const {
  std::size_t n = body.size();
  for (const auto& [k, v] : headers.fields()) n += k.size() + v.size();
  return n;
}

const ResponseStore::Entry* ResponseStore::find(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // splice relinks the node without copying, so the iterator in index_ stays valid.
  items_.splice(items_.begin(), items_, it->second);
  return &it->second->second;
}

bool ResponseStore::put(const std::string& key, Entry entry) {
  remove(key);
  std::size_t bytes = entry.bytes();
  if (bytes > maxEntryBytes_) return false;
  items_.emplace_front(key, std::move(entry));
  index_[key] = items_.begin();
  total_ += bytes;
  // With a limit of 100, adding 30 to 90 makes 120; evicting a last entry of 40 leaves 80.
  while (total_ > maxBytes_ && !items_.empty()) {
    auto& last = items_.back();
    total_ -= last.second.bytes();
    index_.erase(last.first);
    items_.pop_back();
  }
  return true;
}

void ResponseStore::remove(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  total_ -= it->second->second.bytes();
  items_.erase(it->second);
  index_.erase(it);
}

void ResponseStore::clear() {
  items_.clear();
  index_.clear();
  total_ = 0;
}

}  // namespace narvo::core
