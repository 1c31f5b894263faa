#pragma once
// Downloads of content pictures: a queue served newest request first, at most a few downloads at
// once and fewer per host, one transfer per address shared by everyone who asks for it, a limit
// on the wait for the response head and on stalls in the body, a cap on the body size, http and
// https only. Main thread only; tasks complete on the main loop.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/task.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_headers.hpp"

namespace narvo::ui_kit {

struct ImageDownloadLimits {
  std::size_t maxConcurrent = 10;
  std::size_t maxPerHost = 8;  // within maxConcurrent: one host never takes every slot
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

namespace test {
struct ImageFileServiceTestAccess;
}

class ImageFileService {
  // The tests reach its state through it.
  friend struct test::ImageFileServiceTestAccess;

 public:
  explicit ImageFileService(ImageDownloadLimits limits = {});
  ~ImageFileService();
  ImageFileService(const ImageFileService&) = delete;
  ImageFileService& operator=(const ImageFileService&) = delete;

  // GET url. Fails with core::TimeoutError when the reply has not begun within headLimit,
  // ImageDownloadError on a stall, an oversize or non-image body or a non-http(s) address, and
  // core::HttpFailure for other transport failures and non-2xx replies.
  //
  // The request waits its turn; the newest request goes first. A request for an address that
  // is already queued or downloading joins that transfer (the first request's headers are the
  // ones sent) and, while it waits, moves it to the front. When `cancel` fires the request
  // fails with core::OperationCancelled at once; a transfer nobody wants any more leaves the
  // queue, or is stopped when it is running.
  core::Task<ImageDownloadResponse> get(std::string url, core::HttpHeaders headers = {},
                                        core::CancellationToken cancel = {});

  const ImageDownloadLimits& limits() const;

  struct Queue;

 private:
  std::size_t activeDownloads() const;
  std::size_t peakDownloads() const;
  // The most downloads seen at once from one host.
  std::size_t peakPerHost() const;
  // Addresses waiting for a download slot.
  std::size_t queuedTransfers() const;
  // Transfers started so far (joined requests do not start one).
  std::size_t startedTransfers() const;
  // Shared with the running transfers, which may outlive this object.
  std::shared_ptr<Queue> queue_;
};

}  // namespace narvo::ui_kit
