/*
 * Holds each key twice, in a list for the order and in a hash index for lookup; insert and erase
 * change both together.
 */
#include "app/catalogue/key_set.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace narvo::catalogue {

KeySet::KeySet(std::vector<std::string> keys) {
  // A repeated key keeps its first position.
  for (auto& key : keys) insert(std::move(key));
}

bool KeySet::insert(std::string key) {
  // The index gets a copy, leaving key intact for the move below.
  if (!index_.insert(key).second) return false;
  keys_.push_back(std::move(key));
  return true;
}

bool KeySet::erase(std::string_view key) {
  if (index_.erase(std::string(key)) == 0) return false;
  std::erase(keys_, key);
  return true;
}

std::string KeySet::toJson() const { return nlohmann::json(keys_).dump(); }

}  // namespace narvo::catalogue
