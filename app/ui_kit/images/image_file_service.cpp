#include "app/ui_kit/images/image_file_service.hpp"

#include <atomic>
#include <cstring>
#include <mutex>

#include "app/core/async/timer.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/ui_kit/images/regras_de_imagem.hpp"

namespace narvo::ui_kit {
namespace {

std::string extensionFor(const std::optional<std::string>& contentType) {
  if (!contentType) return "";
  std::string type = *contentType;
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (type.find("png") != std::string::npos) return ".png";
  if (type.find("jpeg") != std::string::npos || type.find("jpg") != std::string::npos) return ".jpg";
  if (type.find("gif") != std::string::npos) return ".gif";
  if (type.find("webp") != std::string::npos) return ".webp";
  if (type.find("bmp") != std::string::npos) return ".bmp";
  return "";
}

// What the network thread sees of one transfer; shared with the main-loop watchdog.
struct TransferState {
  std::mutex mutex;
  std::string body;
  std::atomic<bool> started{false};
  std::atomic<bool> tooLarge{false};
  std::atomic<std::int64_t> lastChunkNs{0};
};

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string stallErrorText(std::chrono::milliseconds stallLimit) {
  auto seconds = (stallLimit.count() + 999) / 1000;
  return "download de imagem parado por " + std::to_string(seconds) + "s";
}

bool looksLikeImage(std::string_view b) {
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a") || starts("BM"))
    return true;
  return b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP";
}

ImageFileService::ImageFileService(ImageDownloadLimits limits)
    : limits_(limits),
      client_(core::HttpClient::Options{.baseUrl = "",
                                        .connectTimeout = limits.connectLimit,
                                        .receiveTimeout = limits.stallLimit,
                                        .maxRedirects = 5,
                                        .caFile = "",
                                        .transport = limits.transport}) {}

core::Task<void> ImageFileService::acquire() {
  if (active_ < limits_.maxConcurrent) {
    ++active_;
    peak_ = std::max(peak_, active_);
    co_return;
  }
  core::Completer<void> slot;
  auto wait = slot.task();
  waiting_.push_back(std::move(slot));
  co_await wait;  // release() hands its slot over, so active_ stays counted
}

void ImageFileService::release() {
  if (!waiting_.empty()) {
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    next.complete();
    return;
  }
  --active_;
}

core::Task<ImageDownloadResponse> ImageFileService::get(std::string url, core::HttpHeaders headers) {
  if (!enderecoDeImagemUtilizavel(url)) throw ImageDownloadError("endereço de imagem recusado: " + url);
  co_await acquire();
  std::exception_ptr failure;
  std::optional<ImageDownloadResponse> response;
  try {
    response.emplace(co_await fetch(std::move(url), std::move(headers)));
  } catch (...) {
    failure = std::current_exception();
  }
  release();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*response);
}

core::Task<ImageDownloadResponse> ImageFileService::fetch(std::string url, core::HttpHeaders headers) {
  auto state = std::make_shared<TransferState>();
  core::CancellationSource cancel;
  const auto maxBytes = limits_.maxBodyBytes;

  core::HttpRequest request;
  request.path = url;
  request.headers = std::move(headers);
  request.connectTimeout = limits_.connectLimit;
  // The transport's idle limit is the stall limit: it restarts with every byte received.
  request.receiveTimeout = limits_.stallLimit;
  request.cancel = cancel.token();
  request.cachePolicy = core::CachePolicy{.mode = core::CachePolicy::Mode::bypass};
  request.sink = [state, maxBytes](std::string_view chunk) {
    state->started = true;
    state->lastChunkNs = nowNs();
    std::lock_guard lock(state->mutex);
    if (state->body.size() + chunk.size() > maxBytes) {
      state->tooLarge = true;
      throw ImageDownloadError("imagem maior que o limite");
    }
    state->body.append(chunk);
  };

  bool headTimedOut = false;
  core::Timer headTimer;
  auto onHeadLimit = [state, &cancel, &headTimedOut] {
    if (state->started) return;
    headTimedOut = true;
    cancel.cancel();
  };
  headTimer.start(limits_.headLimit, onHeadLimit);

  std::exception_ptr failure;
  std::optional<core::HttpReply> reply;
  try {
    reply.emplace(co_await client_.fetch(std::move(request)));
  } catch (...) {
    failure = std::current_exception();
  }
  headTimer.cancel();

  if (headTimedOut) throw core::TimeoutError("imagem sem resposta em " + std::to_string(limits_.headLimit.count()) + " ms");
  if (state->tooLarge) throw ImageDownloadError("imagem maior que o limite");
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const core::HttpError& e) {
      // Idle after the reply began: a stall in the body.
      if (e.kind() == core::HttpErrorKind::receiveTimeout && state->started) {
        throw ImageDownloadError(stallErrorText(limits_.stallLimit));
      }
      throw;
    }
  }

  ImageDownloadResponse out;
  out.statusCode = reply->statusCode;
  {
    std::lock_guard lock(state->mutex);
    out.body = std::move(state->body);
  }
  if (out.body.empty()) out.body = std::move(reply->text);
  if (auto length = reply->headers.get("content-length")) {
    try {
      out.contentLength = static_cast<std::size_t>(std::stoull(*length));
    } catch (...) {
    }
  }
  out.eTag = reply->headers.get("etag");
  out.fileExtension = extensionFor(reply->headers.get("content-type"));
  if (!looksLikeImage(out.body)) throw ImageDownloadError("a resposta não é uma imagem");
  co_return out;
}

}  // namespace narvo::ui_kit
