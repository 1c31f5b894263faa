#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace narvo::catalogue {

// A set of keys that keeps the order in which they were added.
class KeySet {
 public:
  KeySet() = default;
  explicit KeySet(std::vector<std::string> keys);
  bool contains(std::string_view key) const { return index_.count(std::string(key)) != 0; }
  // Adds at the end; false when already there.
  bool insert(std::string key);
  bool erase(std::string_view key);
  const std::vector<std::string>& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // The JSON array of the keys, in order.
  std::string toJson() const;

 private:
  std::vector<std::string> keys_;
  std::unordered_set<std::string> index_;
};

}  // namespace narvo::catalogue
