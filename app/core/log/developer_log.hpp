#pragma once
// The process's developer log: a small in-memory journal for failures of the logging machinery
// itself, which cannot go through the logger. Nothing is printed; a debugger or a test reads it.
#include <chrono>
#include <string>
#include <vector>

namespace narvo::core {

struct DeveloperLogEntry {
  std::chrono::system_clock::time_point time;
  std::string name;   // the writer, e.g. "Logger"
  int level = 0;      // severity on the 0..2000 scale; 1000 is a severe failure
  std::string message;
};

// Any thread; never throws. Keeps the newest developerLogCapacity entries.
void developerLog(std::string message, std::string name, int level) noexcept;
std::vector<DeveloperLogEntry> developerLogEntries();
void clearDeveloperLog();

inline constexpr std::size_t developerLogCapacity = 1000;

}  // namespace narvo::core
