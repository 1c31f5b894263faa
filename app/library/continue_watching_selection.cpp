/*
 * Keeps offered candidates in order until the row is full, one episode per series.
 */
#include "app/library/continue_watching_selection.hpp"

namespace narvo::library {

bool ContinueWatchingSelection::offer(const ContinueWatchingItem& item) {
  if (full() || !isContinueCandidate(item.progress)) return false;
  if (item.contentType == ContentType::episode) {
    std::vector<std::string> keys = seriesKeysOf(item);
    if (keys.empty()) keys.push_back("content:" + item.id);
    // Every key is checked before any is inserted, so a refused episode claims none.
    for (const auto& key : keys)
      if (taken_.contains(key)) return false;
    taken_.insert(keys.begin(), keys.end());
  }
  kept_.push_back(item);
  return true;
}

}  // namespace narvo::library
