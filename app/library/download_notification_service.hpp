#pragma once
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::library {

// Where the download queue would show system notifications; nothing on this platform.
class DownloadNotificationService {
 public:
  static DownloadNotificationService& instance();
  core::Task<bool> requestPermission() { return core::Task<bool>::fromValue(false); }
  void showProgress(const std::string& /*id*/, const std::string& /*title*/, int /*percent*/) {}
  void showCompleted(const std::string& /*id*/, const std::string& /*title*/) {}
  void cancel(const std::string& /*id*/) {}
};

}  // namespace narvo::library
