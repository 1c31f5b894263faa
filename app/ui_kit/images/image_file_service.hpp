#pragma once
// Downloads of content pictures: at most a few at once, a limit on the wait for the response head
// and on stalls in the body, a cap on the body size, http and https only. Main thread only; tasks
// complete on the main loop.
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/net/http_client.hpp"

namespace narvo::ui_kit {

struct ImageDownloadLimits {
  std::size_t maxConcurrent = 10;
  std::chrono::milliseconds headLimit{20'000};   // request sent -> first byte of the reply
  std::chrono::milliseconds stallLimit{25'000};  // restarts with every chunk
  std::size_t maxBodyBytes = 16u << 20;
  std::chrono::milliseconds connectLimit{15'000};
  core::HttpTransport* transport = nullptr;  // the process's transport when null
};

// A download that did not give a picture: stalled, too large, refused address, not an image.
class ImageDownloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImageDownloadResponse {
  int statusCode = 0;
  std::optional<std::size_t> contentLength;
  std::optional<std::string> eTag;
  std::string fileExtension;  // ".png", ".jpg", ... from the content type; "" when unknown
  std::string body;
};

// "download de imagem parado por 25s", with the limit in whole seconds.
std::string stallErrorText(std::chrono::milliseconds stallLimit);

// True when the bytes start like a PNG, JPEG, GIF, WebP or BMP file.
bool looksLikeImage(std::string_view bytes);

// Must outlive the downloads it started (ImageCacheManager keeps itself alive through them).
class ImageFileService {
 public:
  explicit ImageFileService(ImageDownloadLimits limits = {});
  ImageFileService(const ImageFileService&) = delete;
  ImageFileService& operator=(const ImageFileService&) = delete;

  // GET url. Fails with core::TimeoutError when the reply has not begun within headLimit,
  // ImageDownloadError on a stall, an oversize or non-image body or a non-http(s) address, and
  // core::HttpFailure for other transport failures and non-2xx replies.
  core::Task<ImageDownloadResponse> get(std::string url, core::HttpHeaders headers = {});

  std::size_t activeDownloads() const { return active_; }
  std::size_t peakDownloads() const { return peak_; }
  const ImageDownloadLimits& limits() const { return limits_; }

 private:
  core::Task<void> acquire();
  void release();
  core::Task<ImageDownloadResponse> fetch(std::string url, core::HttpHeaders headers);

  ImageDownloadLimits limits_;
  core::HttpClient client_;
  std::size_t active_ = 0;
  std::size_t peak_ = 0;
  std::deque<core::Completer<void>> waiting_;
};

}  // namespace narvo::ui_kit
