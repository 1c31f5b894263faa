#pragma once
// What the account-store tests share: the real secure store over a vault in a temporary home,
// the real preferences on a file there, the log records of the run, and account fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/catalogue/account_store.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::catalogue::test {

// Every log record of the process from the first call on.
class LogCapture {
 public:
  static LogCapture& instance() {
    static LogCapture* capture = [] {
      auto* c = new LogCapture();
      core::Logger::addHandler([c](const core::LogRecord& record) {
        std::lock_guard lock(c->mutex_);
        c->records_.push_back(record);
      });
      return c;
    }();
    return *capture;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }
  std::vector<core::LogRecord> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // Every text of every record, for searching.
  std::string allText() {
    std::string out;
    for (const auto& r : records()) out += r.toJson() + "\n";
    return out;
  }
  bool contains(const std::string& message) {
    for (const auto& r : records())
      if (r.message().find(message) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<core::LogRecord> records_;
};

// A creation time that survives the stored form (which keeps microseconds).
inline const DateTime kCreatedAt = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
    std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{12} + std::chrono::microseconds{123456});

inline XtreamAccount account(std::string id, std::string url, std::string username, std::string password,
                             std::int64_t avatar = 0) {
  return XtreamAccount({.id = std::move(id),
                        .url = std::move(url),
                        .username = std::move(username),
                        .password = std::move(password),
                        .createdAt = kCreatedAt,
                        .avatarIndex = avatar});
}

inline std::string encode(const std::vector<XtreamAccount>& accounts) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& a : accounts) list.push_back(a.toJson());
  return list.dump();
}

}  // namespace narvo::catalogue::test
