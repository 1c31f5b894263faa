/*
 * Downloads pictures, letting requests for one address share a transfer and limiting how many run
 * in total and per host. ask() joins or creates a Transfer and calls pump(), which starts run()
 * for the newest one allowed; run() awaits fetch(), answers the askers and calls pump() again to
 * fill the freed place. leave() removes a cancelled asker and stops a transfer that has none left.
 * The queue's maps and counters have no lock, while TransferState guards the body that the sink
 * fills.
 */
#include "app/ui_kit/images/image_file_service.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>
#include <cstring>
#include <mutex>

#include "app/core/async/completer.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/ui_kit/images/regras_de_imagem.hpp"

namespace narvo::ui_kit {
namespace {

// Searches inside the lowercased type, so parameters do no harm: "Image/JPEG; q=1" gives ".jpg".
// An absent or unknown type gives an empty extension.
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
  // Guards `body`; the flags are atomic, so the head timer reads `started` without it.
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
  // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2.
  auto seconds = (stallLimit.count() + 999) / 1000;
  return "download de imagem parado por " + std::to_string(seconds) + "s";
}

bool looksLikeImage(std::string_view b) {
  // substr stops at the end of the text, so a body shorter than the signature just compares
  // unequal.
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a") || starts("BM"))
    return true;
  // The size test must come first, since substr(8, 4) throws on a body shorter than 8 bytes.
  return b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP";
}

struct ImageFileService::Queue : std::enable_shared_from_this<Queue> {
  struct Asker {
    std::uint64_t id = 0;
    core::Completer<ImageDownloadResponse> done;
    core::CancellationRegistration onCancel;
  };
  // One download and everyone waiting for it. Askers go out one by one through leave(), or
  // together when run() ends.
  struct Transfer {
    std::string url;
    std::string host;
    core::HttpHeaders headers;
    std::uint64_t newest = 0;  // the sequence number of its latest request
    bool running = false;
    core::CancellationSource stop;
    std::vector<Asker> askers;
  };

  explicit Queue(ImageDownloadLimits l)
      : limits(l),
        client(core::HttpClient::Options{.baseUrl = "",
                                         .connectTimeout = l.connectLimit,
                                         .receiveTimeout = l.stallLimit,
                                         .maxRedirects = 5,
                                         .caFile = "",
                                         .transport = l.transport}) {}

  core::Task<ImageDownloadResponse> ask(std::string url, core::HttpHeaders headers, core::CancellationToken cancel);
  void leave(const std::shared_ptr<Transfer>& transfer, std::uint64_t askerId);
  void pump();
  core::Task<void> run(std::shared_ptr<Transfer> transfer);
  core::Task<ImageDownloadResponse> fetch(std::string url, core::HttpHeaders headers, core::CancellationToken stop);

  ImageDownloadLimits limits;
  core::HttpClient client;
  // Every address that is queued or downloading, at most one transfer each.
  std::map<std::string, std::shared_ptr<Transfer>> transfers;
  // Holds only hosts with a transfer running: run() erases an entry once its count reaches zero.
  std::map<std::string, std::size_t> activePerHost;
  std::size_t active = 0;
  std::size_t peak = 0;
  std::size_t peakHost = 0;
  std::size_t started = 0;
  // One counter numbers the requests and their askers, so ids are unique in the queue and a higher
  // number means a later request.
  std::uint64_t sequence = 0;
};

core::Task<ImageDownloadResponse> ImageFileService::Queue::ask(std::string url, core::HttpHeaders headers,
                                                              core::CancellationToken cancel) {
  using Result = core::Task<ImageDownloadResponse>;
  // Refused before the map is touched, as the lookup below creates an entry.
  if (!enderecoDeImagemUtilizavel(url)) {
    return Result::fromError(std::make_exception_ptr(ImageDownloadError("endereço de imagem recusado: " + url)));
  }
  if (cancel.isCancelled()) return Result::fromError(std::make_exception_ptr(core::OperationCancelled()));
  // A new address yields an empty slot to fill. A request that joins an existing transfer changes
  // neither its headers nor its host.
  std::shared_ptr<Transfer>& slot = transfers[url];
  if (!slot) {
    slot = std::make_shared<Transfer>();
    slot->url = url;
    slot->host = hostDaImagem(url);
    slot->headers = std::move(headers);
  }
  std::shared_ptr<Transfer> transfer = slot;
  // Asking again moves a queued transfer ahead, because pump() prefers the highest number.
  transfer->newest = ++sequence;
  Asker asker;
  asker.id = sequence;
  Result result = asker.done.task();
  // The callback holds weak pointers so that a long-lived token does not keep the queue or the
  // transfer alive.
  std::weak_ptr<Queue> weakQueue = weak_from_this();
  std::weak_ptr<Transfer> weakTransfer = transfer;
  const std::uint64_t id = asker.id;
  transfer->askers.push_back(std::move(asker));
  // Registered only after the asker is in the list, so that a callback firing at once finds its id
  // there.
  core::CancellationRegistration registration = cancel.onCancel([weakQueue, weakTransfer, id] {
    auto queue = weakQueue.lock();
    auto t = weakTransfer.lock();
    if (queue && t) queue->leave(t, id);
  });
  // Looked up again: a token cancelled meanwhile on another thread has already let it go.
  for (Asker& a : transfer->askers) {
    if (a.id == id) a.onCancel = std::move(registration);
  }
  pump();
  return result;
}

void ImageFileService::Queue::leave(const std::shared_ptr<Transfer>& transfer, std::uint64_t askerId) {
  auto& askers = transfer->askers;
  auto it = std::find_if(askers.begin(), askers.end(), [askerId](const Asker& a) { return a.id == askerId; });
  // run() may have taken the askers already; the answer is then its business.
  if (it == askers.end()) return;
  // Taken out of the list before it fails, so nothing that the failure sets off meets it there
  // again.
  Asker gone = std::move(*it);
  askers.erase(it);
  gone.done.fail(std::make_exception_ptr(core::OperationCancelled()));
  if (!askers.empty()) return;
  // Nobody wants it any more: a later request for the address starts afresh.
  if (auto found = transfers.find(transfer->url); found != transfers.end() && found->second == transfer) {
    transfers.erase(found);
  }
  // A queued transfer is gone with its map entry. A running one keeps its place in the counts
  // until fetch() ends and run() releases it.
  if (transfer->running) transfer->stop.cancel();
}

// Each round scans all transfers for the waiting one with the highest `newest` whose host has
// room. With numbers 3, 7 and 5, and the host of 7 full, number 5 starts. It stops when the total
// is reached or nothing qualifies.
void ImageFileService::Queue::pump() {
  while (active < limits.maxConcurrent) {
    std::shared_ptr<Transfer> next;
    for (const auto& [url, t] : transfers) {
      if (t->running || (next && t->newest < next->newest)) continue;
      auto host = activePerHost.find(t->host);
      // A per-host limit of 0 counts as 1; otherwise no transfer could ever start.
      if (host != activePerHost.end() && host->second >= std::max<std::size_t>(limits.maxPerHost, 1)) continue;
      next = t;
    }
    if (!next) return;
    // Marked and counted before run() is called, so that a pump() reached from inside it neither
    // picks this transfer again nor exceeds the limits.
    next->running = true;
    ++active;
    ++started;
    peak = std::max(peak, active);
    peakHost = std::max(peakHost, ++activePerHost[next->host]);
    core::detach(run(next), "ImageFileService");
  }
}

core::Task<void> ImageFileService::Queue::run(std::shared_ptr<Transfer> transfer) {
  // Keeps the queue alive until the transfer ends, even after the service itself is destroyed.
  auto self = shared_from_this();
  std::exception_ptr failure;
  std::optional<ImageDownloadResponse> response;
  try {
    response.emplace(co_await fetch(transfer->url, transfer->headers, transfer->stop.token()));
  } catch (...) {
    // Kept rather than passed on, so that the counts below are released and the askers answered on
    // failure too.
    failure = std::current_exception();
  }
  --active;
  if (auto host = activePerHost.find(transfer->host); host != activePerHost.end() && --host->second == 0) {
    activePerHost.erase(host);
  }
  // After leave() dropped this transfer, a new one may stand under the same address; comparing
  // pointers leaves that one in place.
  if (auto found = transfers.find(transfer->url); found != transfers.end() && found->second == transfer) {
    transfers.erase(found);
  }
  // The list is emptied before anyone is answered, so a cancellation set off by an answer finds no
  // asker in leave().
  std::vector<Asker> askers = std::move(transfer->askers);
  transfer->askers.clear();
  for (std::size_t i = 0; i < askers.size(); ++i) {
    askers[i].onCancel.reset();
    if (failure) {
      askers[i].done.fail(failure);
    } else if (i + 1 == askers.size()) {
      // The last asker takes the response by move and the earlier ones get copies: of three
      // askers, two cause a copy of the body.
      askers[i].done.complete(std::move(*response));
    } else {
      askers[i].done.complete(*response);
    }
  }
  // The place was given back above, so a waiting transfer can start now.
  pump();
}

ImageFileService::ImageFileService(ImageDownloadLimits limits) : queue_(std::make_shared<Queue>(limits)) {}

// Running transfers keep the queue; their requests still get their answers.
ImageFileService::~ImageFileService() = default;

core::Task<ImageDownloadResponse> ImageFileService::get(std::string url, core::HttpHeaders headers,
                                                      core::CancellationToken cancel) {
  return queue_->ask(std::move(url), std::move(headers), std::move(cancel));
}

std::size_t ImageFileService::activeDownloads() const { return queue_->active; }
std::size_t ImageFileService::peakDownloads() const { return queue_->peak; }
std::size_t ImageFileService::peakPerHost() const { return queue_->peakHost; }
// Counts transfers, not requests: five requests that share one download add 1.
std::size_t ImageFileService::startedTransfers() const { return queue_->started; }
const ImageDownloadLimits& ImageFileService::limits() const { return queue_->limits; }

std::size_t ImageFileService::queuedTransfers() const {
  std::size_t n = 0;
  for (const auto& [url, t] : queue_->transfers) n += t->running ? 0 : 1;
  return n;
}

core::Task<ImageDownloadResponse> ImageFileService::Queue::fetch(std::string url, core::HttpHeaders headers,
                                                                core::CancellationToken stop) {
  // The sink and the head timer's callback hold their own references, so the state lasts as long
  // as either of them.
  auto state = std::make_shared<TransferState>();
  // Both the caller's stop and the head limit cancel the request through this source. Which of
  // them it was is worked out afterwards from `stop` and `headTimedOut`.
  core::CancellationSource cancel;
  // Nobody waits for it any more: the transfer stops like one past its head limit.
  core::CancellationRegistration stopped = stop.onCancel([cancel]() mutable { cancel.cancel(); });
  const auto maxBytes = limits.maxBodyBytes;

  core::HttpRequest request;
  request.path = url;
  request.headers = std::move(headers);
  request.connectTimeout = limits.connectLimit;
  // The transport's idle limit is the stall limit: it restarts with every byte received.
  request.receiveTimeout = limits.stallLimit;
  request.cancel = cancel.token();
  request.cachePolicy = core::CachePolicy{.mode = core::CachePolicy::Mode::bypass};
  request.sink = [state, maxBytes](std::string_view chunk) {
    state->started = true;
    state->lastChunkNs = nowNs();
    std::lock_guard lock(state->mutex);
    // Checked before appending, so the body never passes the limit: with a limit of 10 and 8 bytes
    // held, a chunk of 2 fits and one of 3 is refused.
    if (state->body.size() + chunk.size() > maxBytes) {
      // Set before the throw, so the cause is known below in whatever form the client reports the
      // exception.
      state->tooLarge = true;
      throw ImageDownloadError("imagem maior que o limite");
    }
    state->body.append(chunk);
  };

  bool headTimedOut = false;
  core::Timer headTimer;
  auto onHeadLimit = [state, &cancel, &headTimedOut] {
    // Once the first chunk has reached the sink, the head limit no longer applies and only the
    // stall limit does.
    if (state->started) return;
    headTimedOut = true;
    cancel.cancel();
  };
  headTimer.start(limits.headLimit, onHeadLimit);

  std::exception_ptr failure;
  std::optional<core::HttpReply> reply;
  try {
    reply.emplace(co_await client.fetch(std::move(request)));
  } catch (...) {
    failure = std::current_exception();
  }
  // The callback refers to locals of this coroutine, so the timer must not outlast them.
  headTimer.cancel();

  stopped.reset();
  // These three causes can all surface as a failure of the client, so they are tested before
  // `failure` is looked at. The caller's stop comes first and wins even over a complete reply.
  if (stop.isCancelled()) throw core::OperationCancelled();
  if (headTimedOut) throw core::TimeoutError("imagem sem resposta em " + std::to_string(limits.headLimit.count()) + " ms");
  if (state->tooLarge) throw ImageDownloadError("imagem maior que o limite");
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const core::HttpError& e) {
      // Idle after the reply began: a stall in the body.
      if (e.kind() == core::HttpErrorKind::receiveTimeout && state->started) {
        throw ImageDownloadError(stallErrorText(limits.stallLimit));
      }
      // Other failures, including a receive timeout before the first chunk, go on unchanged.
      throw;
    }
  }

  ImageDownloadResponse out;
  out.statusCode = reply->statusCode;
  {
    std::lock_guard lock(state->mutex);
    out.body = std::move(state->body);
  }
  // When nothing came through the sink, the text of the reply serves as the body.
  if (out.body.empty()) out.body = std::move(reply->text);
  if (auto length = reply->headers.get("content-length")) {
    try {
      // A length that stoull rejects is ignored, and the picture is still delivered without it.
      out.contentLength = static_cast<std::size_t>(std::stoull(*length));
    } catch (...) {
    }
  }
  out.eTag = reply->headers.get("etag");
  out.fileExtension = extensionFor(reply->headers.get("content-type"));
  // The first bytes decide, not the declared type: an HTML page sent as image/png is refused, and
  // so is an empty body.
  if (!looksLikeImage(out.body)) throw ImageDownloadError("a resposta não é uma imagem");
  co_return out;
}

}  // namespace narvo::ui_kit
