#pragma once
// The download engine: several resumable HTTP transfers at once, each written into
// "<target>.parcial" beside its target and renamed when complete. It resumes with a Range
// request, checks the free space before and during a transfer, retries transient failures
// after growing delays, and reports every job as a stream of events. It knows nothing of
// accounts or titles: the download queue hands it id, URL and target path.
//
// Threads: every member runs on the main thread and events are delivered there. A transfer's
// body never crosses the main loop: each running job has a transport (a curl multi handle and
// network thread) of its own, whose sink writes curl's buffer straight to the partial file; the
// main loop sees only the counts, at most once per event interval.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/library/download_error.hpp"

namespace narvo::core {
class HttpTransport;
}

namespace narvo::library {

namespace test {
struct RangedDownloaderTestAccess;
}

struct DownloadRequest {
  std::string id;  // the caller's, unique among jobs
  std::string url;
  std::string targetPath;  // the finished file
};

// In this order; callers compare phases.
enum class DownloadPhase { fila, baixando, concluido, falhou };

struct DownloadProgressEvent {
  std::string id;
  DownloadPhase phase = DownloadPhase::fila;
  std::int64_t receivedBytes = 0;
  std::int64_t totalBytes = -1;  // -1: unknown
  std::optional<std::string> filePath;   // the target, on concluido only
  std::optional<std::string> errorCode;  // after a failure
};

// Error codes that are not built from a status or a size.
namespace download_codes {
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kNoConnection = "sem_conexao";
inline constexpr const char* kCertificate = "certificado";
inline constexpr const char* kNoSpacePrefix = "sem_espaco:";
inline constexpr const char* kDisk = "disco";
inline constexpr const char* kEmptyFile = "arquivo_vazio";
inline constexpr const char* kInterrupted = "interrompido";
inline constexpr const char* kNetwork = "rede";
// An https download redirected to plain http (the address may carry credentials).
inline constexpr const char* kInsecureRedirect = "redirecionamento_inseguro";
// Another job that is still queued or running writes the same target.
inline constexpr const char* kTargetInUse = "destino_em_uso";
}  // namespace download_codes

// The engine's record of one job.
struct DownloadJob {
  DownloadRequest request;
  core::Completer<void> done;              // completed once the job has stopped for good
  core::CancellationSource cancelSignal;   // cancelled with the job; wakes a retry wait
  core::CancellationSource cancelToken;    // of the request in flight, new at every attempt
  DownloadPhase phase = DownloadPhase::fila;
  std::int64_t receivedBytes = 0;
  std::int64_t totalBytes = -1;
  std::optional<std::string> errorCode;
  bool cancelled = false;
  bool discardPartial = false;
};

struct RangedDownloaderOptions {
  // Simultaneous downloads, read at every scheduling and clamped to 1..8.
  std::function<int()> maxParallel;
  // Free bytes of the file system that holds a path; none when unknown (the transfer goes on).
  std::function<core::Task<std::optional<std::int64_t>>(std::string path)> freeBytes;
  std::vector<core::Duration> retryDelays{std::chrono::seconds(3), std::chrono::seconds(10), std::chrono::seconds(30)};
  core::Duration eventInterval = std::chrono::milliseconds(250);
  // No body byte for this long fails the attempt with "timeout" (the transport's idle limit).
  core::Duration stallLimit = std::chrono::seconds(45);
  std::int64_t spaceReserve = 50LL << 20;
  // The writer hands what it holds to the file at this many bytes (or 256 KiB, if smaller).
  std::int64_t flushBytes = 4LL << 20;
  std::int64_t spaceCheckBytes = 256LL << 20;
  core::Duration connectTimeout = std::chrono::seconds(20);
  int maxRedirects = 5;
  core::Clock* clock = nullptr;              // defaultClock() when null
  // One for every job when given (tests); otherwise the engine keeps a transport per running job.
  core::HttpTransport* transport = nullptr;
  std::string caFile;                        // tests: the authority of a TLS test server
};

inline constexpr const char* kDownloadUserAgent = "VLC/3.0.18 LibVLC/3.0.18";

class RangedDownloader {
 public:
  explicit RangedDownloader(RangedDownloaderOptions options);
  // Cancels every job (partial files kept).
  ~RangedDownloader();
  RangedDownloader(const RangedDownloader&) = delete;
  RangedDownloader& operator=(const RangedDownloader&) = delete;

  using EventListener = std::function<void(const DownloadProgressEvent&)>;
  using SubscriptionId = std::uint64_t;
  // Every event from now on, on the main loop, in emission order.
  SubscriptionId subscribe(EventListener listener);
  void unsubscribe(SubscriptionId id);

  // Adds a job per request, in order, at the front of the queue or its end; an id that is
  // queued or running is skipped. A request for a target that another queued or running job
  // writes fails at once with "destino_em_uso".
  core::Task<void> enqueue(std::vector<DownloadRequest> requests, bool atFront = false);
  // Ends the job without a further event; a running job is awaited. deletePartial drops the
  // partial file, otherwise the next job for the target resumes it.
  core::Task<void> cancel(std::string id, bool deletePartial);
  // Drops a finished or failed job's record.
  core::Task<void> forget(std::string id);
  core::Task<void> kick();
  // One event per known job from its current state.
  core::Task<std::vector<DownloadProgressEvent>> snapshot();

  // The process's engine, made by the start-up before the download queue; null before.
  static RangedDownloader* instance();
  static void setInstance(std::unique_ptr<RangedDownloader> engine);

  struct State;

 private:
  friend struct test::RangedDownloaderTestAccess;

  // Transfers in progress.
  std::size_t runningCount() const;

  std::shared_ptr<State> state_;
};

// The free-space check: none when it passes, else "sem_espaco:" + free MiB.
std::optional<std::string> freeSpaceShortage(std::optional<std::int64_t> freeBytes, std::int64_t neededBytes,
                                             std::int64_t reserveBytes);
// A file-system failure while writing: "sem_espaco:0" for a full disk or quota, else "disco".
DownloadError fileSystemFailure(int errorNumber);
// Any failure of a transfer as the job's error (DownloadCancelled for a cancelled one).
std::exception_ptr mapTransportError(std::exception_ptr failure, bool jobCancelled);
// The total after "/" of a Content-Range value, or none.
std::optional<std::int64_t> parseRangeTotal(const std::string& value);

}  // namespace narvo::library
