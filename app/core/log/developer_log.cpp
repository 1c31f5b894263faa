/*
 * Keeps log entries in a mutex-guarded queue, oldest at the front, and hands readers a copy, so
 * they can go through it while other threads go on writing.
 */
#include "app/core/log/developer_log.hpp"

#include <deque>
#include <mutex>

namespace narvo::core {

namespace {
struct Journal {
  std::mutex mutex;
  std::deque<DeveloperLogEntry> entries;
};
Journal& journal() {
  static Journal instance;
  return instance;
}
}  // namespace

void developerLog(std::string message, std::string name, int level) noexcept {
  try {
    DeveloperLogEntry entry{std::chrono::system_clock::now(), std::move(name), level,
                            std::move(message)};
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.entries.push_back(std::move(entry));
    // One entry goes in and at most one comes out under the same lock, so the 1001st drops the
    // first.
    if (j.entries.size() > developerLogCapacity) j.entries.pop_front();
  } catch (...) {
  }
}

std::vector<DeveloperLogEntry> developerLogEntries() {
  auto& j = journal();
  std::lock_guard lock(j.mutex);
  return {j.entries.begin(), j.entries.end()};
}

void clearDeveloperLog() {
  auto& j = journal();
  std::lock_guard lock(j.mutex);
  j.entries.clear();
}

}  // namespace narvo::core
