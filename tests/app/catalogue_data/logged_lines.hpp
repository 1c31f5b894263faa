#pragma once
// The records logged while the test process runs, as "<context> <message> <error>" lines (the
// logger has no removal, so the handler is registered once).
#include <mutex>
#include <string>
#include <vector>

#include "app/core/log/logger.hpp"

namespace narvo::catalogue_data::test {

inline std::mutex& loggedLinesMutex() {
  static std::mutex m;
  return m;
}

inline std::vector<std::string>& loggedLinesStore() {
  static std::vector<std::string>* lines = [] {
    auto* v = new std::vector<std::string>();
    core::Logger::addHandler([v](const core::LogRecord& r) {
      std::lock_guard lock(loggedLinesMutex());
      v->push_back(r.context() + " " + r.message() + " " + r.error().value_or(""));
    });
    return v;
  }();
  return *lines;
}

// Starts the recording on first use.
inline std::vector<std::string> loggedLines() {
  std::vector<std::string>& store = loggedLinesStore();
  std::lock_guard lock(loggedLinesMutex());
  return store;
}

}  // namespace narvo::catalogue_data::test
