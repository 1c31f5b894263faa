/*
 * Holds the single notification object, built on the first instance() call and kept until the
 * program ends.
 */
#include "app/library/download_notification_service.hpp"

namespace narvo::library {

DownloadNotificationService& DownloadNotificationService::instance() {
  static DownloadNotificationService service;
  return service;
}

}  // namespace narvo::library
